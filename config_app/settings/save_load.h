#pragma once

namespace plandrel {

class MainWindow;

// Fills the window's settings model (through the controls, so that their reactions run)
// and the two menu switches from config.xml in the program directory. Problems are
// reported with message 139; what was read before a bad value stays applied.
void LoadSettings(MainWindow& window);

// Writes config.xml from the window's settings model, replacing the file as a whole; no
// page is shown and no control is read for it. What the service would refuse is written
// only when the user confirms it. The first save of the window keeps the file it replaces
// as config.xml.bak. A failure is shown with an error icon and leaves everything in memory;
// the result says whether the file was written.
bool SaveSettings(MainWindow& window);

}  // namespace plandrel
