/*
 * Fetches a table text by id and turns each backslash-n pair into one newline.
 */
#include "config_app/widgets/message_text.h"

#include "common/string_table.h"

namespace plandrel {

QString MessageText(ConfigText id) {
    return ConfigStrings().qtext(id).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

}  // namespace plandrel
