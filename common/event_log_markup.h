#pragma once
// The closing tags the event log's readers and writer look for at the file's end without
// parsing it: the file ends with the last entry's "</entry>" and then "</log>".

#include <string_view>

namespace plandrel {

inline constexpr std::string_view kLogEnd = "</log>";
inline constexpr std::string_view kEntryEnd = "</entry>";

}  // namespace plandrel
