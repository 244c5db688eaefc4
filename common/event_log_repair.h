#pragma once
// Recognising a log whose last append was cut off (a crash or power cut in the middle of
// writing an entry over the closing tag): the log up to its last complete entry, then the
// beginning of one more entry or of the closing tag, perhaps padded with zero bytes.

#include <optional>
#include <string>
#include <string_view>

namespace plandrel {

// The log text up to the last complete entry, closed again; nullopt when `bytes` does not
// look like a cut-off append. The caller still has to parse the result.
std::optional<std::string> CutOffAppendRepair(std::string_view bytes);

}  // namespace plandrel
