#pragma once
#include <cstddef>
#include <string_view>

namespace plandrel {

// The length of the valid UTF-8 sequence at the start of `text` (not empty), 0 when there
// is none (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
std::size_t Utf8SequenceLength(std::string_view text);

}  // namespace plandrel
