/*
 * Turns pointer movement over the main window into balloons and one-line button descriptions. For
 * balloons, a HoverTracker per control reports entering and leaving, and the handlers here show or
 * hide the one shared BalloonWidget, with balloonShown_ keeping a second tip from replacing the
 * first. Descriptions are set by trackers on three buttons but cleared by this object's own event
 * filter, once the pointer reaches a passive area. Tracking can be switched off and on again as a
 * whole.
 */
#include "config_app/hover_tips/hover_tips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>

#include "common/string_table.h"
#include "config_app/hover_tips/balloon_widget.h"
#include "config_app/hover_tips/hover_tracker.h"
#include "config_app/log_page/log_page.h"
#include "config_app/mail_page/mail_page.h"
#include "config_app/main_window/main_window.h"
#include "config_app/task_page/task_page.h"
#include "config_app/widgets/image_button.h"
#include "config_app/service_panel/panel_background.h"
#include "config_app/service_panel/service_panel_view.h"
#include "config_app/hover_tips/tip_text.h"
#include "resources/config_text.h"

namespace plandrel {

HoverTips::HoverTips(MainWindow& window) : QObject(&window), window_(window) {
    balloon_ = new BalloonWidget(&window);
    // A click closes the balloon without passing through HideBalloonTip(); this keeps the flag in
    // step, or the next tip would be refused.
    connect(balloon_, &BalloonWidget::closed, this, [this] { balloonShown_ = false; });
}

HoverTips::~HoverTips() { disableMouseTracking(); }

void HoverTips::track(QWidget* control, std::function<void()> over, std::function<void()> out) {
    auto tracker = std::make_unique<HoverTracker>();
    connect(tracker.get(), &HoverTracker::mouseOver, this, std::move(over));
    connect(tracker.get(), &HoverTracker::mouseOut, this, std::move(out));
    tracker->setTrackObject(control);
    trackers_.push_back(std::move(tracker));
}

void HoverTips::enableMouseTracking() {
    // A second call while trackers exist changes nothing, so no control is tracked twice.
    if (isTracking()) return;
    QComboBox* taskType = window_.taskPage().cmbTaskType;
    for (const QString& name : MainWindowTipControls()) {
        auto* control = window_.findChild<QWidget*>(name);
        if (!control) continue;
        // The tip is looked up when the pointer enters, not now, so it follows the task type
        // selected at that moment.
        track(
            control, [this, control, name, taskType] { onMouseOver(control, MainWindowTip(name, taskType->currentIndex())); },
            [this, control] { onMouseOut(control); });
    }

    // The service buttons and the save button describe themselves in lblBtnDesc.
    ServicePanelView& panel = window_.panel();
    const std::pair<QWidget*, ConfigText> described[] = {{panel.ImgBtnStartService, ConfigText::StartService},
                                                         {panel.ImgBtnStopService, ConfigText::StopService},
                                                         {panel.ImgBtnSave, ConfigText::SaveChanges}};
    for (const auto& [button, id] : described) {
        // Leaving the button does nothing: the description stays until a passive area clears it.
        // `id` is copied into the lambda because the array it comes from ends with this function.
        track(
            button, [this, id = id] { window_.panel().lblBtnDesc->setText(ConfigStrings().qtext(id)); }, [] {});
    }

    // Passive areas clear the description when the pointer moves over them: the window
    // background, the panel background, captions, pictures and the day boxes.
    // The backgrounds see every move over them; a caption or day box takes its own moves
    // away from them, so each of those is watched for the pointer entering it.
    passiveAreas_.clear();
    for (QWidget* area : {window_.centralWidget(), static_cast<QWidget*>(&window_.panel()),
                          static_cast<QWidget*>(panel.ImgServiceStateBack)}) {
        // Without mouse tracking Qt delivers moves only while a button is held down.
        area->setMouseTracking(true);
        watchPassive(area);
    }
    // The search goes through all levels but runs once, so a label created later is not watched.
    for (QLabel* caption : window_.findChildren<QLabel*>()) watchPassive(caption);
    TaskPage& tasks = window_.taskPage();
    watchPassive(tasks.frmSelDays);
    for (QCheckBox* day : tasks.dayBoxes()) watchPassive(day);
}

void HoverTips::watchPassive(QWidget* area) {
    area->installEventFilter(this);
    passiveAreas_.emplace_back(area);
}

void HoverTips::disableMouseTracking() {
    trackers_.clear();  // each tracker lets go of its control; gone controls are skipped
    for (const QPointer<QWidget>& area : passiveAreas_) {
        if (area) area->removeEventFilter(this);
    }
    passiveAreas_.clear();
}

// This tracker is not added to trackers_, so disableMouseTracking() leaves it alone and
// isTracking() does not count it. `tip` is called anew on every entry and may return nothing, in
// which case no balloon appears.
std::unique_ptr<HoverTracker> HoverTips::trackControl(QWidget* control, std::function<std::optional<TipIds>()> tip) {
    auto tracker = std::make_unique<HoverTracker>();
    connect(tracker.get(), &HoverTracker::mouseOver, this, [this, control, tip] { onMouseOver(control, tip()); });
    connect(tracker.get(), &HoverTracker::mouseOut, this, [this, control] { onMouseOut(control); });
    tracker->setTrackObject(control);
    return tracker;
}

void HoverTips::onMouseOver(QWidget* control, const std::optional<TipIds>& tip) {
    // Balloons only for the window the user works in (not while a message box is open).
    if (!control->window()->isActiveWindow()) return;
    // Read on each entry, so a change of the setting takes effect with the next control the
    // pointer enters.
    if (!window_.state().ToolTipsEnabled) return;
    if (tip) ShowBalloonTip(tip->title, tip->text, control);
}

void HoverTips::onMouseOut(QWidget* control) {
    if (control->window()->isActiveWindow()) HideBalloonTip();
}

void HoverTips::ShowBalloonTip(ConfigText titleId, ConfigText textId, QWidget* anchor) {
    // The flag decides here, not the widget's visibility; a tip asked for meanwhile is dropped,
    // not queued.
    if (balloonShown_) return;
    const QString title = TrimBlanks(ConfigStrings().qtext(titleId));
    const QString text = TrimBlanks(LoadTipText(textId));
    balloonId_ = balloon_->showBalloon(title, text, anchor);
    balloonShown_ = true;
}

void HoverTips::HideBalloonTip() {
    balloon_->closeBalloon(balloonId_);
    // A successful close has already cleared the flag through closed(). If the id is no longer on
    // screen no signal comes, so it is reset here as well.
    balloonShown_ = false;
}

void HoverTips::ClearButtonDescription() {
    window_.panel().lblBtnDesc->clear();
    window_.unsetCursor();
}

// Decides whether the description may be cleared over this widget. A widget of no listed kind,
// such as an input field, leaves the text standing.
bool HoverTips::isPassive(QWidget* widget) const {
    if (!widget) return true;
    if (qobject_cast<QLabel*>(widget)) return true;
    const TaskPage& tasks = window_.taskPage();
    if (widget == tasks.frmSelDays) return true;
    for (QCheckBox* day : tasks.dayBoxes()) {
        if (widget == day) return true;
    }
    for (const QPointer<QWidget>& area : passiveAreas_) {
        if (widget == area) return true;
    }
    // The pages are not watched themselves, but childAt() may return one when the pointer is over
    // its bare surface.
    return widget == &window_.taskPage() || widget == &window_.mailPage() || widget == &window_.logPage();
}

bool HoverTips::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::Enter) return false;
    auto* area = qobject_cast<QWidget*>(watched);
    if (!area) return false;
    QWidget* under = area;
    if (event->type() == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // A background can receive a move that lies over one of its children, so the child under
        // the pointer decides. On Enter the watched area itself is tested, and being in
        // passiveAreas_ it clears the text.
        QWidget* child = area->childAt(at);
        if (child) under = child;
    }
    if (isPassive(under)) ClearButtonDescription();
    // The event is only observed; returning false lets the widget handle it as usual.
    return false;
}

}  // namespace plandrel
