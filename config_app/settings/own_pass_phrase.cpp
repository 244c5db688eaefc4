/*
 * Creates a pass phrase file ahead of a save that stores a password, and settles its fate
 * afterwards. The constructor decides and creates; Settle then either announces the file or
 * removes it, depending on how the save went.
 */
#include "config_app/settings/own_pass_phrase.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include "common/config_model.h"
#include "common/event_log.h"
#include "common/pass_phrase.h"
#include "common/pass_phrase_file.h"
#include "common/string_table.h"
#include "config_app/main_window/main_window.h"
#include "config_app/widgets/user_dialogs.h"
#include "resources/config_text.h"

namespace plandrel {
namespace {

bool StoresAPassword(const ConfigModel& model) {
    return std::any_of(model.servers.begin(), model.servers.end(),
                       [](const ConfigMailServer& server) { return server.authentify && !server.password.empty(); });
}

}  // namespace

OwnPassPhrase::OwnPassPhrase(const std::filesystem::path& programDirectory, const ConfigModel& model)
    : file_(programDirectory / kPassPhraseFileName) {
    struct stat existing {};
    // lstat does not follow links, so even a dangling link under this name counts as existing and
    // is left alone.
    if (!StoresAPassword(model) || ::lstat(file_.c_str(), &existing) == 0) return;
    uid_t owner = ::geteuid();
    gid_t group = ::getegid();
    struct stat log {};
    if (::stat((programDirectory / kEventLogFileName).c_str(), &log) == 0) {
        owner = log.st_uid;
        group = log.st_gid;
    }
    // Only root can give a file to another user. Without a log the owner is the current user, so
    // this test passes.
    if (::geteuid() != 0 && ::geteuid() != owner) return;
    created_ = CreatePassPhraseFile(programDirectory, owner, group).ok();
}

void OwnPassPhrase::Settle(MainWindow& window, bool saved) {
    if (!created_) return;
    // Cleared first, so a second call neither repeats the message nor deletes the file.
    created_ = false;
    if (!saved) {
        ::unlink(file_.c_str());
        return;
    }
    const QString text =
        ConfigStrings().qtext(ConfigText::OwnPassPhraseCreated).arg(QString::fromStdString(file_.string()));
    window.dialogs().message(&window, text, MsgIcon::Information, MsgButtons::Ok);
}

}  // namespace plandrel
