#include "service/results/output_tail.h"

namespace plandrel {

namespace {

// The first position at or after `cut` that does not fall inside a UTF-8 sequence.
std::size_t CharacterStart(std::string_view text, std::size_t cut) {
    while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
    return cut;
}

}  // namespace

void OutputTail::add(std::string_view line) {
    // A line longer than the whole cap can only ever show its end.
    if (line.size() > kCharacters) line.remove_prefix(CharacterStart(line, line.size() - kCharacters));
    lines_[next_].assign(line);
    next_ = (next_ + 1) % kLines;
    if (count_ < kLines) ++count_;
}

std::string OutputTail::text() const {
    std::string joined;
    for (std::size_t i = 0; i < count_; ++i) {
        if (i > 0) joined += '\n';
        joined += lines_[(next_ + kLines - count_ + i) % kLines];
    }
    if (joined.size() <= kCharacters) return joined;
    return joined.substr(CharacterStart(joined, joined.size() - kCharacters));
}

}  // namespace plandrel
