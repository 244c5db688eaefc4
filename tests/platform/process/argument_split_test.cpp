/*
 * Checks that one parameter text is split into words by shell quoting rules, while variables,
 * patterns and command substitutions stay plain text. Blank text gives an empty list; unbalanced
 * text gives no value.
 */
#include <gtest/gtest.h>

#include "platform/process/argument_split.h"

namespace plandrel {
namespace {

struct SplitCase {
    const char* text;
    std::vector<std::string> words;
};

TEST(SplitArguments, SplitsLikeAShellWithoutExpanding) {
    // Inside double quotes a backslash disappears before a quote but stays before n. A pair of
    // empty quotes still makes a word.
    const SplitCase cases[] = {
        {"", {}},
        {"   ", {}},
        {"-a -b", {"-a", "-b"}},
        {"  lead\ttab  trail  ", {"lead", "tab", "trail"}},
        {"'two words' x", {"two words", "x"}},
        {"\"a \\\"quoted\\\" one\"", {"a \"quoted\" one"}},
        {"\"keep \\n as is\"", {"keep \\n as is"}},
        {"back\\ slash", {"back slash"}},
        {"pre'mid'post", {"premidpost"}},
        {"''", {""}},
        {"$HOME *.txt ~ `id` $(id) ;rm", {"$HOME", "*.txt", "~", "`id`", "$(id)", ";rm"}},
        {"'it''s'", {"its"}},
        {"C:\\\\dir\\\\file", {"C:\\dir\\file"}},
    };
    for (const auto& c : cases) {
        const auto words = SplitArguments(c.text);
        ASSERT_TRUE(words.has_value()) << c.text;
        EXPECT_EQ(*words, c.words) << c.text;
    }
}

TEST(SplitArguments, RefusesOpenQuotesAndATrailingBackslash) {
    // In the last text the backslash takes the final quote, leaving the string open.
    for (const char* text : {"'open", "\"open", "a\\", "ok \"still open \\\""})
        EXPECT_FALSE(SplitArguments(text).has_value()) << text;
}

}  // namespace
}  // namespace plandrel
