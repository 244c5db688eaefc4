/*
 * Watches one control through an event filter and reduces its events to alternating mouseOver and
 * mouseOut signals, with pointerInside_ suppressing repeats.
 */
#include "config_app/hover_tips/hover_tracker.h"

#include <QEvent>

namespace plandrel {

void HoverTracker::setTrackObject(QWidget* control) {
    if (control == control_ && control) return;
    stopTracking();
    control_ = control;
    startTracking();
}

void HoverTracker::startTracking() {
    if (!control_) return;
    // If the pointer is already on the control, no mouseOver follows until it has left and come
    // back, though leaving does emit mouseOut.
    pointerInside_ = control_->underMouse();
    control_->installEventFilter(this);
}

void HoverTracker::stopTracking() {
    // The control may already be gone while its window closes; QPointer covers that.
    if (control_) control_->removeEventFilter(this);
    control_ = nullptr;
    pointerInside_ = false;
}

bool HoverTracker::eventFilter(QObject* watched, QEvent* event) {
    if (watched != control_) return false;
    switch (event->type()) {
        case QEvent::Enter:
            if (!pointerInside_) {
                pointerInside_ = true;
                emit mouseOver();
            }
            break;
        case QEvent::Leave:
        // A control hidden under the pointer counts as left; a Leave arriving afterwards emits
        // nothing more.
        case QEvent::Hide:
            if (pointerInside_) {
                pointerInside_ = false;
                emit mouseOut();
            }
            break;
        default:
            break;
    }
    return false;
}

}  // namespace plandrel
