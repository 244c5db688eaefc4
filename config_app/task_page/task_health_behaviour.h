#pragma once
// Connects the task list to what is known of each task's last run: the monitor learns from
// the log page's entries and asks the service on the log page's refresh timer, the task
// list repaints with it, and "Jetzt ausführen" follows whether a service takes orders.

namespace plandrel {

class LogViewer;
class MainWindow;
class TaskHealthMonitor;

TaskHealthMonitor& AttachTaskHealth(MainWindow& window, LogViewer& log);

}  // namespace plandrel
