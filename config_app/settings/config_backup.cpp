#include "config_app/settings/config_backup.h"

#include <fstream>
#include <iterator>
#include <string>

#include "common/string_table.h"
#include "resources/config_text.h"

namespace plandrel {

Result<> KeepBackup(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return Result<>::success();  // nothing to keep
    const auto mode = std::filesystem::status(file, error).permissions();
    if (error) return Result<>::failure(error.value(), file.string() + ": " + error.message());
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof())
        return Result<>::failure(FillPlaceholders(ConfigStrings().text(ConfigText::FileUnreadable), {file.string()}));
    std::filesystem::path backup = file;
    backup += ".bak";
    // A new backup gets the mode at once, so enciphered passwords are never readable by more
    // users than the file itself; an existing one keeps its old mode through the rename.
    Result<> written = WriteFileAtomically(backup, bytes, static_cast<unsigned>(mode));
    if (!written) return written;
    std::filesystem::permissions(backup, mode, error);
    if (error) return Result<>::failure(error.value(), backup.string() + ": " + error.message());
    return Result<>::success();
}

}  // namespace plandrel
