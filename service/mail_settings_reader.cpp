/*
 * Reads the mail settings from config.xml into a MailSettings and reports whether alert mails can
 * be sent. Sender, subject and text come first, then the servers, then the receivers; the first
 * missing element or unusable value ends the read. The helpers return an empty optional and fill
 * one shared error, which ReadMailSettings passes on. Passwords are deciphered along the way, with
 * one cipher for all servers.
 */
#include "service/mail_settings_reader.h"

#include <optional>

#include "common/config_names.h"
#include "common/config_values.h"
#include "common/pass_phrase.h"
#include "common/password_cipher.h"
#include "common/xml_document.h"

namespace plandrel {
namespace {

namespace names = config_names;

constexpr const char* kSource = "TaskScheduler.LoadMailSettings";
// The stored password could not be turned back into the password.
constexpr int ErrPasswordUnreadable = 5;

LoadError Failure(int number, const std::string& what) { return LoadError{number, kSource, what, 0}; }

// `from` is the document or one of its nodes.
template <class From>
std::optional<std::string> TextOf(const From& from, std::string_view path, std::optional<LoadError>& error) {
    // Only a missing element is an error. One that is present but empty gives an empty string, so
    // callers must test the optional and not the text.
    const auto found = from.selectSingleNode(path);
    if (found.isNothing()) {
        error = Failure(ErrMissingElement, MissingElementText(path));
        return std::nullopt;
    }
    return found.text();
}

// The key derivation is slow and the pass phrase may be unreadable: both only matter when
// a server logs in, so the cipher is made on first use.
class LazyCipher {
public:
    explicit LazyCipher(const std::filesystem::path& programDir) : programDir_(programDir) {}

    CipherResult decrypt(std::string_view stored) {
        if (!cipher_) {
            auto phrase = ReadPassPhrase(programDir_);
            // cipher_ stays empty here, so a later call would try the pass phrase again.
            if (!phrase.phrase) return {false, {}, phrase.error};
            cipher_.emplace(*phrase.phrase);
        }
        return DecryptPassword(*cipher_, stored);
    }

private:
    std::filesystem::path programDir_;
    std::optional<PasswordCipher> cipher_;
};

std::optional<MailServerRecord> ReadServer(const xml::Node& server, int number, LazyCipher& cipher,
                                           std::optional<LoadError>& error) {
    const std::string which = " (Server " + std::to_string(number) + ")";
    MailServerRecord record;
    auto name = TextOf(server, names::kServerName, error);
    if (!name) return std::nullopt;
    record.ServerName = std::move(*name);

    auto authentify = TextOf(server, names::kAuthentify, error);
    if (!authentify) return std::nullopt;
    // A value that ParseSwitch does not accept ends the read; taking it as off would have the
    // server used without its login.
    const auto flag = ParseSwitch(*authentify);
    if (!flag) {
        error = Failure(ErrTypeMismatch, InvalidValueText(*authentify, names::kAuthentify) + which);
        return std::nullopt;
    }
    record.Authentify = *flag;
    // Without a login the user and password elements may be missing, and the pass phrase is not
    // needed.
    if (!record.Authentify) return record;

    auto user = TextOf(server, names::kLoginUsrPath, error);
    if (!user) return std::nullopt;
    auto stored = TextOf(server, names::kLoginPwdPath, error);
    if (!stored) return std::nullopt;
    // Fails when the pass phrase cannot be read as well as when the decryption fails; both end as
    // ErrPasswordUnreadable, told apart only by the reason in the text.
    auto password = cipher.decrypt(*stored);
    if (!password) {
        // The cipher's reason names neither the stored text nor the password.
        error = Failure(ErrPasswordUnreadable,
                        "Das Kennwort von \"" + record.ServerName + "\" ist nicht lesbar: " + password.error + which);
        return std::nullopt;
    }
    record.User = std::move(*user);
    record.Password = std::move(password.text);
    return record;
}

}  // namespace

// Fills `settings` step by step and clears nothing first, so pass a fresh object: a second read
// into the same one would append its servers and receivers again. After BadSettings it may be
// partly filled, and bNoMail has not been set.
MailSettingsRead ReadMailSettings(const std::filesystem::path& programDir, MailSettings& settings) {
    xml::Document doc;
    if (!doc.load(programDir / names::kFileName)) return {MailSettingsStatus::FileUnreadable, {}};

    std::optional<LoadError> error;
    // Dereferences the error, so call it only once a helper or the code here has set one.
    auto bad = [&] { return MailSettingsRead{MailSettingsStatus::BadSettings, *error}; };

    auto sender = TextOf(doc, names::kSenderPath, error);
    if (!sender) return bad();
    settings.sMailSender = std::move(*sender);
    const auto front = doc.selectSingleNode(names::kAbsoluteFrontSettingsPath);
    if (front.isNothing()) {
        error = Failure(ErrMissingElement, MissingElementText(names::kAbsoluteFrontSettingsPath));
        return bad();
    }
    auto subject = TextOf(front, names::kMailSubject, error);
    if (!subject) return bad();
    settings.sMailSubject = std::move(*subject);
    auto text = TextOf(front, names::kMailText, error);
    if (!text) return bad();
    settings.sMailText = std::move(*text);

    const auto servers = doc.selectNodes(names::kServerPath);
    // Returns before the receivers are read, so MailReceivers gets no entries in this case.
    if (servers.empty()) {
        settings.bNoMail = true;
        return {MailSettingsStatus::NoServer, {}};
    }
    // Shared by the loop so that the slow key derivation runs once, even when three servers log
    // in.
    LazyCipher cipher(programDir);
    int number = 0;
    for (const auto server : servers) {
        // Counted from 1 for the messages: a bad switch in the second entry is reported with
        // "(Server 2)".
        auto record = ReadServer(server, ++number, cipher, error);
        if (!record) return bad();
        settings.SmtpServers.push_back(std::move(*record));
    }

    const auto receivers = doc.selectNodes(names::kReceiverPath);
    // The servers read above stay in `settings`: the log mail has a recipient of its own and still
    // needs them.
    if (receivers.empty()) {
        settings.bNoMail = true;
        return {MailSettingsStatus::NoReceiver, {}};
    }
    for (const auto receiver : receivers) settings.MailReceivers.push_back(receiver.text());
    settings.bNoMail = false;
    return {MailSettingsStatus::Loaded, {}};
}

}  // namespace plandrel
