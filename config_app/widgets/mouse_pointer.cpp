/*
 * Maps a mode number onto Qt's application-wide stack of override cursors. Modes 0 and 1 empty the
 * stack first, while 2 and 3 push and pop a blank cursor on top, so hiding during a wait gives the
 * hourglass back afterwards.
 */
#include "config_app/widgets/mouse_pointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace plandrel {

namespace {

void DropOverrides() {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

bool PointerHidden() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::BlankCursor;
}

}  // namespace

bool SetMousePointerMode(int mode) {
    switch (mode) {
        case 0:
            DropOverrides();
            return true;
        case 1:
            DropOverrides();
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            return true;
        case 2:
            // A second blank cursor on the stack would need a second mode 3 to go away.
            if (!PointerHidden()) QGuiApplication::setOverrideCursor(Qt::BlankCursor);
            return true;
        case 3:
            if (PointerHidden()) QGuiApplication::restoreOverrideCursor();
            return true;
        default:
            return false;
    }
}

}  // namespace plandrel
