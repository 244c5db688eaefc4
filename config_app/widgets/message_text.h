#pragma once
// A message box text from the configuration program's table, with the table's
// two-character line marker as the line break the box shows (tips have their own form).

#include <QString>

#include "resources/config_text.h"

namespace plandrel {

QString MessageText(ConfigText id);

}  // namespace plandrel
