#pragma once

namespace plandrel {

class MainWindow;

// Connects the pages' own commands (task editor, mail settings, log viewer, update check,
// service account) to the window's controls and fills window.commands(). The window calls
// this once, at the end of its construction.
void AttachPageBehaviours(MainWindow& window);

}  // namespace plandrel
