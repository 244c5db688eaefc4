// Task names shown outside the event log: valid UTF-8, no control characters, unambiguous.
#include <gtest/gtest.h>

#include "common/shown_name.h"

namespace plandrel {
namespace {

TEST(ShownName, EscapesWhatCouldBreakJsonOrATerminalAndNothingElse) {
    struct Case {
        const char* what;
        std::string raw;
        std::string shown;
    };
    const Case cases[] = {
        {"plain", "Backup", "Backup"},
        {"umlauts and other scripts", "Schläfer – 夜", "Schläfer – 夜"},
        {"backslash doubled", "C:\\Temp", "C:\\\\Temp"},
        {"escape sequence", "a\x1b[31mb", "a\\x1b[31mb"},
        {"bell, tab, line break, delete", "\a\t\n\x7f", "\\x07\\x09\\x0a\\x7f"},
        {"C1 control (CSI)", "a\xc2\x9b" "31m", "a\\xc2\\x9b31m"},
        {"no-break space is printable", "a\xc2\xa0" "b", "a\xc2\xa0" "b"},
        {"stray byte", "a\xff" "b", "a\\xffb"},
        {"continuation byte alone", "\x80", "\\x80"},
        {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"cut short at the end", "ok\xe2\x82", "ok\\xe2\\x82"},
        {"a name that looks escaped", "\\x41", "\\\\x41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShownName(c.raw), c.shown);
        EXPECT_TRUE(NameMatches(c.raw, c.raw));
        EXPECT_TRUE(NameMatches(c.raw, c.shown));
        // What travels in a request always finds the task, whichever form was typed.
        EXPECT_TRUE(NameMatches(c.raw, NameToAskFor(c.raw)));
        EXPECT_TRUE(NameMatches(c.raw, NameToAskFor(c.shown)));
    }
    // Different raw names never share a shown form.
    EXPECT_NE(ShownName("\\x41"), ShownName("A"));
    EXPECT_FALSE(NameMatches("A", "\\x41"));
}

}  // namespace
}  // namespace plandrel
