/*
 * Ties a LogViewer to the main window: its two models go into the grids, the detail pane follows
 * the selection, and failures are shown as messages. AttachLogViewer also connects the delete
 * button and supplies the window's command for loading the log. The models have to be set before
 * the detail pane is connected, because setModel gives a view a new selection model.
 */
#include "config_app/log_page/log_page_behaviour.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QTableView>

#include "common/install_locations.h"
#include "common/string_table.h"
#include "config_app/main_window/main_window.h"
#include "config_app/log_page/log_page.h"
#include "config_app/log_page/log_viewer.h"
#include "config_app/widgets/user_dialogs.h"
#include "resources/config_text.h"

namespace plandrel {

namespace {

void showModel(QTableView* grid, QAbstractItemModel* model) {
    // findChild gives null when the window has no grid of that name; the model then stays without
    // a view.
    if (!grid) return;
    grid->setModel(model);
    // Rows of one line each: the view then never measures 100,000 rows one by one.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setStretchLastSection(true);
}

QString DetailText(const LogRow& entry) {
    const auto line = [](ConfigText title, const std::string& text) {
        return ConfigStrings().qtext(title) + QStringLiteral(": ") + QString::fromStdString(text);
    };
    return line(ConfigText::TimeColumn, entry.time) + QLatin1Char('\n') + line(ConfigText::SourceColumn, entry.source) +
           QLatin1Char('\n') + line(ConfigText::MessageColumn, entry.msg);
}

// The detail pane follows the selected row; a reading that changes the rows empties it.
void ShowDetailsOfSelection(LogPage& page, LogTableModel* model) {
    // The page is the context object, so the connection ends with it.
    QObject::connect(page.grdLog->selectionModel(), &QItemSelectionModel::currentRowChanged, &page,
                     [&page, model](const QModelIndex& current) {
                         // Without a current row the index is invalid and its row is -1, which
                         // must not reach rowEntry.
                         page.txtLogDetail->setPlainText(current.isValid() ? DetailText(model->rowEntry(current.row()))
                                                                           : QString());
                     });
    // A model reset clears the selection without sending currentRowChanged, so the pane needs this
    // second connection.
    QObject::connect(model, &QAbstractItemModel::modelReset, page.txtLogDetail, &QPlainTextEdit::clear);
}

}  // namespace

LogViewer& AttachLogViewer(MainWindow& window, std::unique_ptr<LogSource> source) {
    auto* viewer = new LogViewer(LogDirectory(window.programDirectory()), std::move(source), &window);
    showModel(window.findChild<QTableView*>(QStringLiteral("grdLog")), viewer->logModel());
    showModel(window.findChild<QTableView*>(QStringLiteral("grdMiniLog")), viewer->miniLogModel());
    ShowDetailsOfSelection(window.logPage(), viewer->logModel());

    QObject::connect(viewer, &LogViewer::readingFailed, &window, [&window](const QString& message) {
        window.dialogs().message(&window, message, MsgIcon::Information, MsgButtons::Ok);
    });
    // imgbtnRefreshLog already shows the page (and so reloads) through the window itself.
    if (auto* del = window.findChild<QAbstractButton*>(QStringLiteral("imgbtnDelLog")))
        QObject::connect(del, &QAbstractButton::clicked, &window, [&window, viewer] { DeleteLogCommand(window, *viewer); });
    // Holds a plain pointer, so the command may be called only while the viewer exists.
    window.commands().loadLogFile = [viewer] { viewer->LoadLogFile(); };
    return *viewer;
}

void DeleteLogCommand(MainWindow& window, LogViewer& viewer) {
    const MsgAnswer answer =
        window.dialogs().message(&window, ConfigStrings().qtext(ConfigText::DeleteLogFileQuestion), MsgIcon::Information, MsgButtons::YesNoDefaultNo);
    // Any answer other than Yes leaves the log as it is.
    if (answer != MsgAnswer::Yes) return;
    if (const std::optional<std::string> error = viewer.ResetLogFile())
        window.dialogs().message(&window, QString::fromStdString(*error), MsgIcon::Error, MsgButtons::Ok);
    // Reached after a failed reset too. Showing the page reloads the log, so the grid matches the
    // file in both cases.
    window.showLogPage();
}

}  // namespace plandrel
