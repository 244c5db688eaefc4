#pragma once
// S(id): the configuration program's text number `id` as a QString, the short form the
// windows use wherever they set a caption or message from the string table.

#include <QString>

#include "common/string_table.h"
#include "resources/config_text.h"

namespace plandrel {

inline QString S(ConfigText id) { return ConfigStrings().qtext(id); }

}  // namespace plandrel
