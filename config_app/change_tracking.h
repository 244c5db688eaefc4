#pragma once

namespace plandrel {

class FrmMain;

// Every edit on the task and message pages is an unsaved change: text typed into any
// field, any box or option clicked (by the user or by code), a task kind chosen.
void TrackEdits(FrmMain& window);

}  // namespace plandrel
