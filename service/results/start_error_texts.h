#pragma once
// The texts for a failed program start and for a system error code.

#include <string>

#include "resources/service_text.h"

namespace plandrel {

// The service message for a document-start code (StartUnknownError for every code
// without its own text), and its text.
ServiceText StartErrorText(int code);
std::string ShellExecuteErrorText(int code);

// The system's message for an errno value, at most 199 characters.
std::string LastErrorText(int errorCode);

}  // namespace plandrel
