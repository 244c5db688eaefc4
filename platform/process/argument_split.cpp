/*
 * Walks the text once, gathering characters into a current word that a blank outside quotes ends.
 * Quoted and unquoted pieces that touch join into one word: a "b c"d gives a and b cd. Empty or
 * blank text gives an empty list, not nullopt.
 */
#include "platform/process/argument_split.h"

namespace plandrel {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
}  // namespace

std::optional<std::vector<std::string>> SplitArguments(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsBlank(c)) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        // Set before the character is looked at, so that '' or "" still yields an empty argument.
        inWord = true;
        if (c == '\\') {
            if (++i == text.size()) return std::nullopt;
            if (text[i] != '\n') word += text[i];  // backslash-newline joins lines
        } else if (c == '\'') {
            const auto close = text.find('\'', i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            word.append(text.substr(i + 1, close - i - 1));
            // Leaves i on the closing quote; the loop's own step moves past it.
            i = close;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i == text.size()) return std::nullopt;
                const char q = text[i];
                if (q == '"') break;
                if (q == '\\' && i + 1 < text.size()) {
                    const char next = text[i + 1];
                    // Before other characters the backslash stays in the word: "\d" inside double
                    // quotes remains \d.
                    if (next == '\\' || next == '"' || next == '$' || next == '`' || next == '\n') {
                        if (next != '\n') word += next;
                        ++i;
                        continue;
                    }
                }
                word += q;
            }
        } else {
            word += c;
        }
    }
    // The last word has no blank behind it to end it.
    if (inWord) words.push_back(std::move(word));
    return words;
}

}  // namespace plandrel
