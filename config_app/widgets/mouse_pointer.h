#pragma once

namespace plandrel {

// The screen-wide pointer: 0 default arrow, 1 hourglass (busy), 2 hidden, 3 shown again.
// Returns false and changes nothing for any other mode.
bool SetMousePointerMode(int mode);

}  // namespace plandrel
