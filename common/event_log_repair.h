#pragma once
// Recognising a log whose last append was cut off (a crash or power cut in the middle of
// writing an entry over the closing tag): the log up to its last complete entry, then the
// beginning of one more entry or of the closing tag, perhaps padded with zero bytes.

#include <cstdint>
#include <optional>

namespace plandrel {

// Where the last complete entry of the first `size` bytes of `fd` ends, when what follows
// it looks like a cut-off append; the log up to there, closed again, is the repair. The
// caller still has to parse that. Reads the file from its end in pieces, so a long log
// costs no memory.
std::optional<std::uint64_t> CutOffAppendEnd(int fd, std::uint64_t size);

}  // namespace plandrel
