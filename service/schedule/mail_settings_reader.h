#pragma once
// Reading the mail settings of config.xml: sender, the alert mail's subject and text, the
// servers with their logins (passwords deciphered) and the receivers. The first missing
// element, unreadable switch or undecipherable password ends the reading; what was read
// before stays in the settings.

#include <filesystem>
#include <string>

#include "common/config_reader.h"
#include "service/schedule/config_document.h"
#include "service/schedule/load_error.h"
#include "service/mail/mail_settings.h"

namespace plandrel {

enum class MailSettingsStatus { Loaded, FileUnreadable, NoServer, NoReceiver, BadSettings };

struct MailSettingsRead {
    MailSettingsStatus status = MailSettingsStatus::Loaded;
    LoadError error;      // set for BadSettings; never holds a password
    ReadProblem problem;  // the same, as the reader found it (a cipher's reason, never a password)
};

// From config.xml as `config` holds it; `programDir` holds the pass phrase setting. bNoMail
// is set for NoServer and NoReceiver, cleared for Loaded and left alone otherwise.
MailSettingsRead ReadMailSettings(const ConfigDocument& config, const std::filesystem::path& programDir,
                                  MailSettings& settings);

}  // namespace plandrel
