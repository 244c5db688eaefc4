#pragma once
// How every part of the service adds an entry to log.xml, without knowing the writer:
// ServiceLog gives one, tests collect the entries.

#include <functional>
#include <string>

namespace plandrel {

using LogWriter = std::function<void(const std::string& source, const std::string& message)>;

}  // namespace plandrel
