/*
 * Builds the panel's widgets once and then switches their pictures and texts. The view does not
 * remember which look is on; the caller picks one from the service state. Both looks write the
 * standard state text, so a more specific text has to be set after the look, or it is overwritten.
 */
#include "config_app/service_panel/service_panel_view.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "common/string_table.h"
#include "config_app/widgets/image_button.h"
#include "config_app/service_panel/panel_background.h"
#include "config_app/widgets/pictures.h"
#include "config_app/widgets/ui_builders.h"
#include "resources/config_text.h"

namespace plandrel {

// Creates the widgets first, then the layouts that place them, and sets the pictures last, since
// the look functions use widgets made above.
ServicePanelView::ServicePanelView(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ServicePanel"));
    setFrameShape(QFrame::StyledPanel);

    lblServiceOptions = FrameTitle(this, "lblServiceOptions");
    ImgServiceStateBack = Named<PanelBackground>(this, "ImgServiceStateBack");
    // The lamp, the text and the three buttons are children of the background frame, so they are
    // drawn over its picture.
    imgServiceState = Named<QLabel>(ImgServiceStateBack, "imgServiceState");
    lblServiceState = Named<QLabel>(ImgServiceStateBack, "lblServiceState");
    ImgBtnStartService = new ImageButton(QStringLiteral("ImgBtnStartService"), {}, ImgServiceStateBack);
    ImgBtnStopService = new ImageButton(QStringLiteral("ImgBtnStopService"), {}, ImgServiceStateBack);
    ImgBtnSave = new ImageButton(QStringLiteral("ImgBtnSave"), {}, ImgServiceStateBack);
    lblBtnDesc = Named<QLabel>(this, "lblBtnDesc");
    lblBtnDesc->setAlignment(Qt::AlignCenter);
    // Keeps room for one line even while the description is empty, so the widgets below do not
    // jump when a text appears. A font height of 16 gives 20.
    lblBtnDesc->setMinimumHeight(lblBtnDesc->fontMetrics().height() + 4);
    lblServiceStatus2 = FrameTitle(this, "lblServiceStatus2");
    grdMiniLog = Named<QTableView>(this, "grdMiniLog");
    // A view does not take ownership of its model, so the table is made the model's parent and
    // deletes it. It starts with no rows and two columns.
    grdMiniLog->setModel(new QStandardItemModel(0, 2, grdMiniLog));
    grdMiniLog->horizontalHeader()->setVisible(false);
    grdMiniLog->verticalHeader()->setVisible(false);
    grdMiniLog->horizontalHeader()->setStretchLastSection(true);  // values take the rest
    grdMiniLog->horizontalHeader()->setDefaultSectionSize(80);
    grdMiniLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMiniLog->setWordWrap(true);
    picMagnifier = new ImageButton(QStringLiteral("picMagnifier"), {}, this);
    picMagnifier->setPicture(QStringLiteral("magnifier"));
    Image6 = new ImageButton(QStringLiteral("Image6"), {}, this);
    Image6->setPicture(QStringLiteral("log_events"));

    imgServiceState->setAlignment(Qt::AlignCenter);
    lblServiceState->setAlignment(Qt::AlignCenter);
    lblServiceState->setWordWrap(true);

    // The lamp and the text each span all three columns; the buttons share the row below, one per
    // column.
    auto* state = new QGridLayout(ImgServiceStateBack);
    state->addWidget(imgServiceState, 0, 0, 1, 3);
    state->addWidget(lblServiceState, 1, 0, 1, 3);
    state->addWidget(ImgBtnStartService, 2, 0, Qt::AlignCenter);
    state->addWidget(ImgBtnStopService, 2, 1, Qt::AlignCenter);
    state->addWidget(ImgBtnSave, 2, 2, Qt::AlignCenter);

    // Has no parent yet; addLayout below hands it to the column, which then owns it.
    auto* logLinks = new QHBoxLayout;
    logLinks->addWidget(Image6);
    logLinks->addStretch();
    logLinks->addWidget(picMagnifier);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(4);
    column->addWidget(lblServiceOptions);
    column->addWidget(ImgServiceStateBack);
    column->addWidget(lblBtnDesc);
    column->addSpacing(8);
    column->addWidget(lblServiceStatus2);
    // The only item with a stretch factor, so the log table takes the spare height when the window
    // grows.
    column->addWidget(grdMiniLog, 1);
    column->addLayout(logLinks);

    setMinimumWidth(220);
    // Gives the panel a definite look until the first state answer arrives.
    showStoppedLook(true);
    showSavePicture(false);
}

// The colours swap between the looks: green play and red stop here, red play and green stop when
// stopped.
void ServicePanelView::showRunningLook(bool withBackground) {
    ImgBtnStartService->setPicture(QStringLiteral("play_green"));
    ImgBtnStopService->setPicture(QStringLiteral("stop_red"));
    imgServiceState->setPixmap(Picture(QStringLiteral("lamp_running")).pixmap(28, 28));
    setStateText(ConfigStrings().qtext(ConfigText::ServiceActive));
    // Without the flag the earlier background stays, even if it was set by the other look.
    if (withBackground) ImgServiceStateBack->setBackgroundPicture(Picture(QStringLiteral("panel_back_stop")));
}

void ServicePanelView::showStoppedLook(bool withBackground) {
    showStoppedButtons();
    imgServiceState->setPixmap(Picture(QStringLiteral("lamp_stopped")).pixmap(28, 28));
    setStateText(ConfigStrings().qtext(ConfigText::ServiceInactive));
    if (withBackground) ImgServiceStateBack->setBackgroundPicture(Picture(QStringLiteral("panel_back_play")));
}

// Split from the full stopped look for a stop that is part of a restart, where only the buttons
// change.
void ServicePanelView::showStoppedButtons() {
    ImgBtnStartService->setPicture(QStringLiteral("play_red"));
    ImgBtnStopService->setPicture(QStringLiteral("stop_green"));
}

void ServicePanelView::setStateText(const QString& text) {
    lblServiceState->setText(text);
    lblServiceState->setToolTip(text);
}

void ServicePanelView::showSavePicture(bool changesPending) {
    ImgBtnSave->setPicture(changesPending ? QStringLiteral("save_pending") : QStringLiteral("save_clean"));
}

}  // namespace plandrel
