#pragma once

namespace plandrel {

class MainWindow;

// Every edit on the task and message pages is an unsaved change: text typed into any
// field, any box or option clicked (by the user or by code), a task kind chosen.
void TrackEdits(MainWindow& window);

}  // namespace plandrel
