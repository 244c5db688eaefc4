/*
 * Creates the widgets of the log page and arranges them: the title on top, below it the table, the
 * detail pane and the row of actions. No signals are connected here. AttachLogViewer finds the
 * table and the delete button by their object names, so these names must not change without it.
 */
#include "config_app/log_page/log_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "config_app/widgets/image_button.h"
#include "config_app/widgets/ui_builders.h"

namespace plandrel {

LogPage::LogPage(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("frmLog"));
    setFrameShape(QFrame::StyledPanel);

    lblLog = FrameTitle(this, "lblLog");
    grdLog = Named<QTableView>(this, "grdLog");
    // Until the log viewer brings its own model, an empty one with the three columns.
    grdLog->setModel(new QStandardItemModel(0, 3, grdLog));
    grdLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdLog->verticalHeader()->setVisible(false);
    // The message column takes what time and source leave.
    grdLog->horizontalHeader()->setStretchLastSection(true);
    grdLog->horizontalHeader()->setDefaultSectionSize(165);
    txtLogDetail = Named<QPlainTextEdit>(this, "txtLogDetail");
    txtLogDetail->setReadOnly(true);
    // Four lines of text plus 12 pixels: a line spacing of 15 gives a height of 72.
    txtLogDetail->setFixedHeight(txtLogDetail->fontMetrics().lineSpacing() * 4 + 12);
    imgbtnDelLog = new ImageButton(QStringLiteral("imgbtnDelLog"), QStringLiteral("cross"), this);
    lblDelLog = Named<QLabel>(this, "lblDelLog");
    imgbtnRefreshLog = new ImageButton(QStringLiteral("imgbtnRefreshLog"), QStringLiteral("refresh"), this);
    lblRefreshLog = Named<QLabel>(this, "lblRefreshLog");
    // A shortcut letter marked in the label then acts on its button.
    lblDelLog->setBuddy(imgbtnDelLog);
    lblRefreshLog->setBuddy(imgbtnRefreshLog);

    // Has no parent yet; addLayout below hands it to the body, and the body to the page's layout.
    auto* actions = new QHBoxLayout;
    actions->addWidget(imgbtnDelLog);
    actions->addWidget(lblDelLog);
    actions->addSpacing(16);
    actions->addWidget(imgbtnRefreshLog);
    actions->addWidget(lblRefreshLog);
    actions->addStretch();

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 6, 8, 8);
    // The stretch factor gives spare height to the table; the detail pane keeps its fixed one.
    body->addWidget(grdLog, 1);
    body->addWidget(txtLogDetail);
    body->addLayout(actions);

    auto* page = new QVBoxLayout(this);
    // No margins here, so the title reaches the frame's edges; only the body is inset.
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(lblLog);
    page->addLayout(body, 1);
}

}  // namespace plandrel
