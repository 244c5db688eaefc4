#pragma once
// The texts for a failed program start and for a system error code.

#include <string>

namespace plandrel {

// The service message for a document-start code (110-124; 124 for every code without
// its own text).
std::string ShellExecuteErrorText(int code);

// The system's message for an errno value, at most 199 characters.
std::string LastErrorText(int errorCode);

}  // namespace plandrel
