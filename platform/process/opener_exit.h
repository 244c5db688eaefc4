#pragma once
// What the desktop's opener (xdg-open) says by its exit status, as a document-start code:
// 0 opened, 2 file not found, 3 no program for this kind of file, anything else unknown.

#include "platform/process/child_exit.h"

namespace plandrel {

int OpenerStartCode(const ChildExit& exit);

}  // namespace plandrel
