/*
 * Checks IsValidEmailAddress against a table in which each row holds a text, the expected verdict
 * and the reason, which is printed when the row fails. Positions in the reasons count characters
 * from 1.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/email_address.h"

namespace {

struct AddressCase {
    const char* text;
    bool valid;
    const char* why;
};

class EmailAddressRule : public ::testing::TestWithParam<AddressCase> {};

TEST_P(EmailAddressRule, FollowsTheEightRules) {
    const AddressCase& c = GetParam();
    EXPECT_EQ(plandrel::IsValidEmailAddress(c.text), c.valid) << c.why << ": \"" << c.text << "\"";
}

// The last row guards the counting: by its six bytes the full stop at 4 would meet 6 - 2 and pass,
// by its five characters it is past 3. Umlauts are written as UTF-8 bytes; a hex escape swallows
// following hex digits, so a letter from a to f after one needs a split literal.
const AddressCase kCases[] = {
    {"a@b.cd", true, "six characters, at sign at 2, full stop at 4"},
    {"a@bc.d", false, "full stop at 5 is past length minus 2"},
    {"abc.d@example.de", true, "full stop before the at sign is not compared"},
    {"admin@example.org", true, "an ordinary address"},
    {"m\xC3\xBCller@example.de", false, "lower-case u umlaut is refused"},
    {"M\xC3\x9CLLER@example.de", true, "capital U umlaut is not tested"},
    {"h\xC3\xA4@example.de", false, "lower-case a umlaut is refused"},
    {"x\xC3\xB6@example.de", false, "lower-case o umlaut is refused"},
    {"a b@example.de", false, "a blank is refused"},
    {"", false, "empty"},
    {"abexample.de", false, "no at sign"},
    {"@bc.de", false, "at sign at position 1"},
    {"a@b.c", false, "five characters, at sign at 2 is fine but the full stop at 4 > 5 - 2"},
    {"ab@.c", false, "full stop at 4 > length 5 - 2"},
    {"abcdefg@h.i", false, "at sign at 8 > 11 - 4"},
    {"abcdef@hi.j", false, "full stop at 10 > 11 - 2"},
    {"abcdef@ghij", false, "no full stop"},
    {"a.b@cdef", false, "first full stop at 2 is before position 4"},
    {"abc@d.ef", true, "at sign at 4 equals 8 - 4"},
    {"abcd@.ef", false, "at sign at 5 > 8 - 4"},
    {"a@b.\xC3\x89", false, "five characters (six bytes): length counts characters"},
};

// Rows become tests numbered by position, so inserting one renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, EmailAddressRule, ::testing::ValuesIn(kCases));

}  // namespace
