#pragma once
#include <QString>

#include "resources/config_text.h"

namespace plandrel {

// The balloon text of a string-table entry. The two characters \ and n mark line breaks:
// a text with markers is split there, each piece loses its leading blanks, and every
// piece, the last included, ends with CR LF. A text without markers stays as it is.
QString LoadTipText(const QString& tableText);
QString LoadTipText(ConfigText id);

// Leading and trailing blanks removed (line breaks stay).
QString TrimBlanks(const QString& text);

}  // namespace plandrel
