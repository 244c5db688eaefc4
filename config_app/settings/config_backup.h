#pragma once
// The copy of config.xml that a save keeps: the file as it was before, beside it as
// config.xml.bak, so a save that drops something by mistake can be undone by hand.

#include <filesystem>

#include "common/file_write.h"

namespace plandrel {

// Copies `file` to `file`.bak with the file's mode. Nothing to do (and success) when `file`
// is no regular file; a folder in its way makes the save itself fail.
Result<> KeepBackup(const std::filesystem::path& file);

}  // namespace plandrel
