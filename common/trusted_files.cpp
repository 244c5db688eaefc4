/*
 * Reads mode and owner of the settings files and their folder, and words each finding as a text
 * naming the path. UntrustedReason judges one path, UntrustedSettingsFiles collects the non-empty
 * answers in a fixed order, and UntrustedFilesMessage joins them into one line.
 */
#include "common/trusted_files.h"

#include <algorithm>

#include <pwd.h>
#include <sys/stat.h>

#include "common/config_names.h"
#include "common/pass_phrase.h"
#include "common/shared_text.h"
#include "common/string_table.h"

namespace plandrel {
namespace {

std::string AccountOf(uid_t uid) {
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r also returns 0 when the id has no account, leaving found null; the number is then
    // shown instead of a name.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
    return std::to_string(uid);
}

}  // namespace

std::string UntrustedReason(const std::filesystem::path& path, const std::vector<uid_t>& owners) {
    struct stat status {};
    // stat follows symbolic links, so mode and owner are those of the target.
    if (::stat(path.c_str(), &status) != 0) return {};
    // Tested before the owner, so a path with both problems reports only this one.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return FillPlaceholders(SharedStrings().text(SharedText::FileWritableByOthers), {path.string()});
    if (std::find(owners.begin(), owners.end(), status.st_uid) == owners.end())
        return FillPlaceholders(SharedStrings().text(SharedText::FileOwnedByStranger),
                                {path.string(), AccountOf(status.st_uid)});
    return {};
}

std::vector<std::string> UntrustedSettingsFiles(const std::filesystem::path& settingsDirectory,
                                                const std::vector<uid_t>& owners) {
    std::vector<std::string> reasons;
    const std::filesystem::path checked[] = {
        settingsDirectory / config_names::kFileName, settingsDirectory / kSshTransportFileName,
        settingsDirectory / kPassPhraseFileName, settingsDirectory};
    for (const auto& path : checked)
        if (std::string reason = UntrustedReason(path, owners); !reason.empty()) reasons.push_back(std::move(reason));
    return reasons;
}

std::string UntrustedFilesMessage(const std::vector<std::string>& reasons) {
    std::string joined;
    // The separator precedes each reason but the first: two reasons a and b give "a; b".
    for (std::size_t i = 0; i < reasons.size(); ++i) joined += (i ? "; " : "") + reasons[i];
    return FillPlaceholders(SharedStrings().text(SharedText::UntrustedFiles), {joined});
}

}  // namespace plandrel
