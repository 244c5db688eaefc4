#pragma once
// The copy of config.xml that a save keeps: the file as it was before quenrow's first save,
// beside it as config.xml.bak, so a save that drops something by mistake can be undone by
// hand however often the user saved since.

#include <filesystem>

#include "common/file_write.h"

namespace plandrel {

// Copies `file` to `file`.bak with the file's mode. Nothing to do (and success) when `file`
// is no regular file; a folder in its way makes the save itself fail.
Result<> KeepBackup(const std::filesystem::path& file);

// Keeps the backup once per run of the program: the first save that gets past it copies
// the file; later saves leave config.xml.bak holding the original.
class OriginalBackup {
public:
    Result<> keepBefore(const std::filesystem::path& file) {
        if (kept_) return Result<>::success();
        Result<> written = KeepBackup(file);
        kept_ = written.ok();
        return written;
    }

private:
    bool kept_ = false;
};

}  // namespace plandrel
