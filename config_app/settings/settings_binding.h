#pragma once

namespace plandrel {

class MainWindow;

// Makes the pages edit the window's settings model: every change of a settings control
// (the task kind, the schedule switches and day boxes, sender and alert mail texts) is
// written to the model as it happens, and the receiver list shows the model's receivers.
void BindSettings(MainWindow& window);

}  // namespace plandrel
