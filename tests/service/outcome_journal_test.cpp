/*
 * Checks how one finished or refused task run is turned into the field list of a journal record. A
 * helper builds outcomes that share one task name, the test sets exit status, signal or entry
 * source where a case needs it, and each result is compared with a complete expected list.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "service/results/outcome_journal.h"

namespace plandrel {
namespace {

// Fills only what every case needs. Exit status, signal and entry source keep their defaults, so a
// field for one of them appears only after the test sets it.
TaskOutcome Outcome(OutcomeKind kind, std::string text, int messageId) {
    TaskOutcome outcome;
    outcome.task = "Backup";
    outcome.kind = kind;
    outcome.text = std::move(text);
    outcome.messageId = messageId;
    return outcome;
}

// The fields administrators filter by, the priority by meaning, the message with its line
// breaks and no time stamp, the id fixed by the message's number.
TEST(OutcomeJournal, EachOutcomeIsOneRecordWithItsFields) {
    auto failed = Outcome(OutcomeKind::Failed, "Der Task wurde mit dem Status 3 beendet.\nletzte Zeile", 150);
    failed.exitStatus = 3;
    auto killed = Outcome(OutcomeKind::Signal, "Der Task wurde durch das Signal SIGKILL beendet.", 151);
    killed.signal = SIGKILL;
    auto ended = Outcome(OutcomeKind::Success, "", 0);
    // Setting 0 is not the same as leaving it unset: this record carries PLANDREL_EXIT_STATUS=0,
    // while the other success, which sets no status, has no such field.
    ended.exitStatus = 0;
    auto confirmed = Outcome(OutcomeKind::Success, "Der PC wurde neu gestartet", 135);
    // The entry source replaces the task name at the head of MESSAGE only; PLANDREL_TASK stays
    // Backup.
    confirmed.entrySource = "server1";
    // These 24 hex digits are completed by the message number as eight more: 104 is 0x68 and gives
    // 00000068, 150 gives 00000096. Together they make the 32 digits of a journal message id.
    const std::string base = "MESSAGE_ID=8f3b6c1e2d7a4f5c9e0b1a2d";
    struct Case {
        const char* what;
        TaskOutcome outcome;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"a start", Outcome(OutcomeKind::Started, "Ausgeführt", 104),
         {"MESSAGE=Backup: Ausgeführt", base + "00000068", "PRIORITY=6", "SYSLOG_IDENTIFIER=zorbex", "PLANDREL_TASK=Backup",
          "PLANDREL_RESULT=started"}},
        {"an exit status", failed,
         {"MESSAGE=Backup: Der Task wurde mit dem Status 3 beendet.\nletzte Zeile", base + "00000096", "PRIORITY=3",
          "SYSLOG_IDENTIFIER=zorbex", "PLANDREL_TASK=Backup", "PLANDREL_RESULT=failed", "PLANDREL_EXIT_STATUS=3"}},
        {"a signal", killed,
         {"MESSAGE=Backup: Der Task wurde durch das Signal SIGKILL beendet.", base + "00000097", "PRIORITY=3",
          "SYSLOG_IDENTIFIER=zorbex", "PLANDREL_TASK=Backup", "PLANDREL_RESULT=signal", "PLANDREL_SIGNAL=SIGKILL"}},
        {"a skip", Outcome(OutcomeKind::Skipped, "Der Task wurde nicht gestartet, da er noch läuft.", 152),
         {"MESSAGE=Backup: Der Task wurde nicht gestartet, da er noch läuft.", base + "00000098", "PRIORITY=4",
          "SYSLOG_IDENTIFIER=zorbex", "PLANDREL_TASK=Backup", "PLANDREL_RESULT=skipped"}},
        {"the system's own words", Outcome(OutcomeKind::StartFailed, "Permission denied", 0),
         {"MESSAGE=Backup: Permission denied", base + "00000000", "PRIORITY=3", "SYSLOG_IDENTIFIER=zorbex",
          "PLANDREL_TASK=Backup", "PLANDREL_RESULT=start_failed"}},
        {"status 0 has no entry, its record says so", ended,
         {"MESSAGE=Backup: Der Task wurde erfolgreich beendet.", base + "000000f4", "PRIORITY=6", "SYSLOG_IDENTIFIER=zorbex",
          "PLANDREL_TASK=Backup", "PLANDREL_RESULT=success", "PLANDREL_EXIT_STATUS=0"}},
        {"a remote check names the computer, filed under its task", confirmed,
         {"MESSAGE=server1: Der PC wurde neu gestartet", base + "00000087", "PRIORITY=6", "SYSLOG_IDENTIFIER=zorbex",
          "PLANDREL_TASK=Backup", "PLANDREL_RESULT=success"}},
    };
    // Comparing whole vectors fixes the order of the fields too, and an extra field fails as much
    // as an absent one.
    for (const auto& c : cases) EXPECT_EQ(OutcomeJournalFields(c.outcome), c.fields) << c.what;
}

}  // namespace
}  // namespace plandrel
