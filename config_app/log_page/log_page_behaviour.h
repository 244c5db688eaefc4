#pragma once
// Connects the log page to the window: grdLog and grdMiniLog show the LogViewer's models,
// the delete button asks 344 and resets the file, and a reading that finds a broken log
// reports message 206. Showing the page (also by its refresh button) reloads the log.

#include <memory>

namespace plandrel {

class MainWindow;
class LogSource;
class LogViewer;

LogViewer& AttachLogViewer(MainWindow& window, std::unique_ptr<LogSource> source);

// imgbtnDelLog: asks message 344; on Yes the log becomes the empty one and the page shows
// it again. A reset that fails is reported and leaves the old file in place.
void DeleteLogCommand(MainWindow& window, LogViewer& viewer);

}  // namespace plandrel
