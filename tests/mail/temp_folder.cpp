/*
 * The constructor lets mkdtemp fill in the X's in place and keeps the path only on success, so the
 * destructor skips an empty one.
 */
#include "temp_folder.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace plandrel::testing {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "plandrel-mail-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace plandrel::testing
