#pragma once
// What the desktop's opener (xdg-open) says by its exit status: 0 opened, 2 file not
// found, 3 no program for this kind of file, anything else an unknown failure.

#include <optional>

#include "platform/process/child_exit.h"
#include "platform/process/program_launcher.h"

namespace plandrel {

// Why the opener could not open the document, as a document-start code; none when it did.
std::optional<DocumentStartCode> OpenerFailure(const ChildExit& exit);

}  // namespace plandrel
