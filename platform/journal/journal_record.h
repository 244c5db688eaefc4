#pragma once
// One structured record into the journal, and whether standard error already goes there.

#include <string>
#include <vector>

namespace plandrel {

// Each field "NAME=value"; values may hold line breaks and any bytes. False when no journal
// took the record.
bool SendJournalRecord(const std::vector<std::string>& fields);

// True when standard error is the journal's stream for this service (systemd says so in
// JOURNAL_STREAM): then a line there is a record of its own.
bool StandardErrorIsJournal();

}  // namespace plandrel
