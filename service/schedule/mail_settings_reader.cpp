/*
 * Fills a MailSettings from the parsed configuration in a fixed order: sender, subject, text,
 * servers, then receivers. Each step stores its value as soon as it has it, so an early return
 * leaves the earlier values in place. The element reads share one ReadProblem, which the failing
 * step fills and the early return turns into a LoadError. Server passwords are deciphered through
 * a callback on one cipher, which lives for a single reading and serves all its servers.
 */
#include "service/schedule/mail_settings_reader.h"

#include <optional>

#include "common/config_names.h"
#include "common/config_reader.h"
#include "common/pass_phrase.h"
#include "common/password_cipher.h"
#include "common/shared_text.h"
#include "common/string_table.h"
#include "common/xml_document.h"

namespace plandrel {
namespace {

namespace names = config_names;

constexpr const char* kMailSettingsSource = "TaskScheduler.LoadMailSettings";
// The stored password could not be turned back into the password.
constexpr int ErrPasswordUnreadable = 5;

LoadError Failure(int number, const std::string& what) { return LoadError{number, kMailSettingsSource, what, 0}; }

// Uses ErrMissingElement without looking at the fault in `problem`, so a caller that has filled in
// only the element's name still gets the right number.
LoadError MissingElement(const ReadProblem& problem) {
    return Failure(ErrMissingElement, DescribeProblem(problem, ProblemWording::LoadReport));
}

// A server's problem; `doc` gives the server's name for an unreadable password.
LoadError ServerError(const ReadProblem& problem, const xml::Document& doc) {
    // Names the server by its record number. The reports below append it, except the one for a
    // missing element, which returns without it.
    const std::string which =
        FillPlaceholders(SharedStrings().text(SharedText::InServer), {std::to_string(problem.record)});
    switch (problem.fault) {
    case ReadFault::Missing: return MissingElement(problem);
    case ReadFault::Password: {
        // The report names the server; the cipher's reason names neither the stored text nor
        // the password.
        ReadProblem named = problem;
        // Records count from 1 and the node list from 0: a problem in record 2 takes its name from
        // item(1). The name goes into a copy, so the problem handed on to the caller stays as the
        // reader found it.
        named.element =
            doc.selectNodes(names::kServerPath).item(problem.record - 1).selectSingleNode(names::kServerName).text();
        return Failure(ErrPasswordUnreadable, DescribeProblem(named, ProblemWording::LoadReport) + which);
    }
    case ReadFault::Invalid:
    case ReadFault::OutOfRange:
    case ReadFault::TooManyDays: break;
    }
    return Failure(ErrTypeMismatch, DescribeProblem(problem, ProblemWording::LoadReport) + which);
}

// The key derivation is slow and the pass phrase may be unreadable: both only matter when
// a server logs in, so the cipher is made on first use.
class LazyCipher {
public:
    explicit LazyCipher(const std::filesystem::path& programDir) : programDir_(programDir) {}

    Result<std::string> decrypt(std::string_view stored) {
        // A pass phrase that cannot be read leaves `cipher_` empty: the failure goes back to the
        // caller and the next password tries the reading again. Once made, the cipher is kept for
        // the later passwords.
        if (!cipher_) {
            const Result<PassPhrase> phrase = ReadPassPhrase(programDir_);
            if (!phrase) return FailureOf<std::string>(phrase);
            cipher_.emplace(phrase.value());
        }
        return DecryptPassword(*cipher_, stored);
    }

private:
    std::filesystem::path programDir_;
    std::optional<PasswordCipher> cipher_;
};

}  // namespace

MailSettingsRead ReadMailSettings(const ConfigDocument& config, const std::filesystem::path& programDir,
                                  MailSettings& settings) {
    if (!config.loaded) return {MailSettingsStatus::FileUnreadable, {}, {}};
    const xml::Document& doc = config.document;

    ReadProblem problem;
    // Holds `problem` by reference, so the error is built from what the latest read has left there
    // at the moment of the call.
    auto bad = [&] { return MailSettingsRead{MailSettingsStatus::BadSettings, MissingElement(problem), problem}; };

    auto sender = ReadElementText(doc, names::kSenderPath, problem);
    if (!sender) return bad();
    settings.sMailSender = std::move(*sender);
    const auto front = doc.selectSingleNode(names::kAbsoluteFrontSettingsPath);
    if (front.isNothing()) {
        // selectSingleNode is not given `problem`, so the missing path is entered by hand before
        // bad() describes it.
        problem.element = std::string(names::kAbsoluteFrontSettingsPath);
        return bad();
    }
    auto subject = ReadElementText(front, names::kMailSubject, problem);
    if (!subject) return bad();
    settings.sMailSubject = std::move(*subject);
    auto text = ReadElementText(front, names::kMailText, problem);
    if (!text) return bad();
    settings.sMailText = std::move(*text);

    // Having no server is a status of its own, not an error. It returns before the receivers are
    // looked at, so none are added.
    if (doc.selectNodes(names::kServerPath).empty()) {
        settings.bNoMail = true;
        return {MailSettingsStatus::NoServer, {}, {}};
    }
    LazyCipher cipher(programDir);
    ServerElementsRead servers = ReadServerElements(
        doc, ReadPolicy::Strict, [&cipher](std::string_view stored) { return cipher.decrypt(stored); });
    // The servers are handed over before the problems are checked, so those returned along with a
    // problem are kept too. The loop appends: servers already in `settings` stay in front.
    for (ConfigMailServer& server : servers.servers) settings.SmtpServers.push_back(std::move(server));
    if (!servers.problems.empty())
        return {MailSettingsStatus::BadSettings, ServerError(servers.problems.front(), doc), servers.problems.front()};

    const auto receivers = doc.selectNodes(names::kReceiverPath);
    // The servers are stored by now, so NoReceiver leaves settings with bNoMail set and a filled
    // server list. A mail with its own recipient can still use them.
    if (receivers.empty()) {
        settings.bNoMail = true;
        return {MailSettingsStatus::NoReceiver, {}, {}};
    }
    for (const auto receiver : receivers) settings.MailReceivers.push_back(receiver.text());
    settings.bNoMail = false;
    return {MailSettingsStatus::Loaded, {}, {}};
}

}  // namespace plandrel
