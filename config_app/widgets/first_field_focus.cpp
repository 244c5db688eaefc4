#include "config_app/widgets/first_field_focus.h"

#include <QWidget>

namespace plandrel {

void FocusFirstField(QWidget* page) {
    // The focus chain is a ring through the whole window; one round at most.
    for (QWidget* widget = page->nextInFocusChain(); widget && widget != page; widget = widget->nextInFocusChain()) {
        if (!page->isAncestorOf(widget)) continue;
        if (widget->isEnabled() && widget->isVisibleTo(page) && (widget->focusPolicy() & Qt::TabFocus)) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

}  // namespace plandrel
