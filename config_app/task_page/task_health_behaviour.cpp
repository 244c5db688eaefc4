/*
 * Creates the monitor as a child of the window, which therefore owns it and bounds the life of the
 * returned reference.
 */
#include "config_app/task_page/task_health_behaviour.h"

#include <QListView>
#include <QTimer>

#include "common/control_protocol.h"
#include "common/install_locations.h"
#include "config_app/log_page/log_viewer.h"
#include "config_app/main_window/main_window.h"
#include "config_app/task_page/run_now_command.h"
#include "config_app/task_page/task_health_monitor.h"
#include "config_app/task_page/task_list_delegate.h"
#include "config_app/task_page/task_page.h"

namespace plandrel {

TaskHealthMonitor& AttachTaskHealth(MainWindow& window, LogViewer& log) {
    const auto socket = RuntimeDirectory(window.programDirectory()) / kControlSocketName;
    auto* monitor = new TaskHealthMonitor(socket, *log.logModel(), &window);
    QListView* list = window.taskPage().lstWatchTasks;
    // TaskListDelegate::install must have run before, as TaskEditor's constructor does; with
    // another delegate the cast gives null and no health is drawn.
    if (auto* delegate = qobject_cast<TaskListDelegate*>(list->itemDelegate()))
        delegate->setHealthOf([monitor](const std::string& task) { return monitor->lineOf(task); });
    QObject::connect(monitor, &TaskHealthMonitor::changed, list->viewport(), qOverload<>(&QWidget::update));
    QObject::connect(log.refreshTimer(), &QTimer::timeout, monitor, &TaskHealthMonitor::refresh);
    new RunNowCommand(window, *monitor);
    // Asks once right away, so the list need not wait for the first timer tick.
    monitor->refresh();
    return *monitor;
}

}  // namespace plandrel
