/*
 * Turns string-table entries into balloon text with real line breaks, and strips blanks from the
 * ends of a text.
 */
#include "config_app/hover_tips/tip_text.h"

#include <QStringList>

#include "common/string_table.h"
#include "resources/config_text.h"

namespace plandrel {

namespace {

QString WithoutLeadingBlanks(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char(' ')) ++start;
    return text.mid(start);
}

}  // namespace

QString LoadTipText(const QString& tableText) {
    const QString marker = QStringLiteral("\\n");
    if (!tableText.contains(marker)) return tableText;
    QString result;
    for (const QString& piece : tableText.split(marker)) {
        // One\n  Two becomes One, CR LF, Two, CR LF. A marker at the very end leaves an empty last
        // piece, which adds a second CR LF.
        result += WithoutLeadingBlanks(piece) + QStringLiteral("\r\n");
    }
    return result;
}

QString LoadTipText(ConfigText id) { return LoadTipText(ConfigStrings().qtext(id)); }

QString TrimBlanks(const QString& text) {
    QString result = WithoutLeadingBlanks(text);
    while (result.endsWith(QLatin1Char(' '))) result.chop(1);
    return result;
}

}  // namespace plandrel
