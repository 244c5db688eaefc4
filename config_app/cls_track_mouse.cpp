/*
 * Follows the pointer over one widget through an event filter. Enter, Leave and Hide are checked
 * against pointerInside_, so repeated events give a single signal.
 */
#include "config_app/cls_track_mouse.h"

#include <QEvent>

namespace plandrel {

void clsTrackMouse::setTrackObject(QWidget* control) {
    // Setting the same control again keeps its state, while nullptr always goes on to
    // StopTracking().
    if (control == control_ && control) return;
    StopTracking();
    control_ = control;
    StartTracking();
}

void clsTrackMouse::StartTracking() {
    if (!control_) return;
    // If the pointer is already inside, no MouseOver follows, but leaving still gives a MouseOut.
    pointerInside_ = control_->underMouse();
    control_->installEventFilter(this);
}

void clsTrackMouse::StopTracking() {
    // The control may already be gone while its window closes; QPointer covers that.
    if (control_) control_->removeEventFilter(this);
    control_ = nullptr;
    pointerInside_ = false;
}

bool clsTrackMouse::eventFilter(QObject* watched, QEvent* event) {
    if (watched != control_) return false;
    switch (event->type()) {
        case QEvent::Enter:
            if (!pointerInside_) {
                pointerInside_ = true;
                emit MouseOver();
            }
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            if (pointerInside_) {
                pointerInside_ = false;
                emit MouseOut();
            }
            break;
        default:
            break;
    }
    // False lets the control handle the event as usual.
    return false;
}

}  // namespace plandrel
