#include "config_app/task_page/run_now_command.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QTimer>

#include "common/string_table.h"
#include "config_app/main_window/main_window.h"
#include "config_app/task_page/service_control_link.h"
#include "config_app/task_page/task_health_monitor.h"
#include "config_app/task_page/task_page.h"
#include "config_app/widgets/list_selection.h"
#include "config_app/widgets/user_dialogs.h"
#include "platform/control/control_client.h"
#include "config_app/widgets/config_caption.h"
#include "resources/config_text.h"

namespace plandrel {

namespace {

// The service writes "Ausgeführt" right after the start; by then the grids can show it.
constexpr std::chrono::milliseconds kLookAgainAfterRun{400};

}  // namespace

std::optional<QString> RunRefusalText(const QString& task, const ControlAnswer& answer) {
    if (answer.reply && answer.reply->ok) return std::nullopt;
    if (answer.notAllowed())
        return S(ConfigText::RunNowRefused).arg(task, S(ConfigText::RunNowNotPermitted));
    if (!answer.reached) return S(ConfigText::RunNowNeedsService);
    if (!answer.reply) return S(ConfigText::RunNowNoAnswer).arg(task);
    if (answer.reply->error == kErrorUnknownTask) return S(ConfigText::RunNowUnknownTask).arg(task);
    // It ran and did not start: the entry says why.
    if (!answer.reply->text.empty()) return S(ConfigText::RunNowRefused).arg(task, QString::fromStdString(answer.reply->text));
    return S(ConfigText::RunNowRefused)
        .arg(task, S(ConfigText::RunNowBadRequest).arg(QString::fromStdString(answer.reply->error)));
}

RunNowCommand::RunNowCommand(MainWindow& window, TaskHealthMonitor& monitor)
    : QObject(&window), window_(window), monitor_(monitor), action_(window.toolbarButton(QStringLiteral("RunNow"))) {
    action_->setText(S(ConfigText::RunTaskNow));
    QListView* list = window_.taskPage().lstWatchTasks;
    // The list's context menu offers the list's actions ("Rückgängig" among them), first
    // this one. A menu of its own rather than Qt's generated one, so that a disabled entry
    // shows its tip.
    list->insertAction(list->actions().value(0), action_);
    // One menu is kept and refilled. popup() returns at once, so a menu local to the handler would
    // be gone before the user could choose.
    menu_ = new QMenu(list);
    menu_->setObjectName(QStringLiteral("mnuTaskList"));
    menu_->setToolTipsVisible(true);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
        // A right click first selects the line under the pointer, so the command acts on the task
        // that was clicked. A click on empty space leaves the selection as it is.
        if (const QModelIndex line = list->indexAt(at); line.isValid()) list->setCurrentIndex(line);
        // Refilled on every opening, so actions added to the list later appear as well. clear()
        // leaves the actions themselves alone, because the menu does not own them.
        menu_->clear();
        menu_->addActions(list->actions());
        menu_->popup(list->viewport()->mapToGlobal(at));
    });
    // This connects to the selection model the list has now. setModel() would give the list
    // another one, so the model must be set before this constructor runs and stay in place.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &RunNowCommand::updateState);
    connect(&monitor_, &TaskHealthMonitor::changed, this, &RunNowCommand::updateState);
    window_.commands().runTaskNow = [this] { run(); };
    // Sets the state once by hand, since no signal has arrived yet.
    updateState();
}

// Gives the name rather than the row, because the service is asked by name.
std::optional<QString> RunNowCommand::selectedTask() const {
    const TaskPage& page = window_.taskPage();
    const std::optional<int> row = SelectedRow(page.lstWatchTasks);
    if (!row) return std::nullopt;
    return QString::fromStdString(page.tasks->at(*row).name);
}

void RunNowCommand::updateState() {
    // A problem with the link outranks a missing selection in the tip: without a usable service,
    // selecting a task would not help.
    const TaskHealthMonitor::Link link = monitor_.link();
    const bool selected = selectedTask().has_value();
    ConfigText tip = ConfigText::RunTaskNowTip;
    if (link == TaskHealthMonitor::Link::NotAllowed) tip = ConfigText::RunNowNotPermitted;
    else if (link == TaskHealthMonitor::Link::NotRunning) tip = ConfigText::RunNowNeedsService;
    else if (!selected) tip = ConfigText::RunNowNeedsSelection;
    action_->setEnabled(link == TaskHealthMonitor::Link::Connected && selected);
    action_->setToolTip(S(tip));
}

void RunNowCommand::run() {
    const std::optional<QString> task = selectedTask();
    // The window's command can call run() without going through the action, so the enabled state
    // is checked here too.
    if (!task || !action_->isEnabled()) return;
    // The name is captured by value, so the message names the task that was asked for even if the
    // selection has changed by the time the answer comes. The request is given kRunLimit, five
    // seconds.
    monitor_.control().ask(ControlRequest{"run", task->toStdString()}, kRunLimit, [this, task](const ControlAnswer& answer) {
        if (const std::optional<QString> refusal = RunRefusalText(*task, answer)) {
            window_.dialogs().message(&window_, *refusal, MsgIcon::Information, MsgButtons::Ok);
            monitor_.refresh();  // the refusal may mean the service went away
            return;
        }
        // Passing this as context drops the delayed call if the command is destroyed first.
        QTimer::singleShot(kLookAgainAfterRun, this, [this] {
            monitor_.refresh();
            PageCommands::run(window_.commands().loadLogFile);
        });
    });
}

}  // namespace plandrel
