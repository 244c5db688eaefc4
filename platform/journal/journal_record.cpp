/*
 * Hands records to systemd's journal and tells whether standard error already ends there.
 */
#include "platform/journal/journal_record.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <systemd/sd-journal.h>

namespace plandrel {

bool SendJournalRecord(const std::vector<std::string>& fields) {
    std::vector<iovec> parts;
    parts.reserve(fields.size());
    // The entries point into the strings of `fields` without copying, so these must outlive the
    // send.
    for (const std::string& field : fields) parts.push_back({const_cast<char*>(field.data()), field.size()});
    return sd_journal_sendv(parts.data(), static_cast<int>(parts.size())) >= 0;
}

bool StandardErrorIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream) return false;
    unsigned long long device = 0, inode = 0;
    // The variable is inherited even where standard error was redirected later, so its
    // "device:inode" pair has to match the open descriptor.
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
    struct stat error {};
    if (::fstat(STDERR_FILENO, &error) != 0) return false;
    return static_cast<unsigned long long>(error.st_dev) == device && static_cast<unsigned long long>(error.st_ino) == inode;
}

}  // namespace plandrel
