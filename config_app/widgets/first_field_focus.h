#pragma once
class QWidget;

namespace plandrel {

// Puts the keyboard focus into the first field of `page` that takes it by tab, so that
// typing after a page change goes into the page and never onto a button beside it (the
// service panel's start button comes first in the window).
void FocusFirstField(QWidget* page);

}  // namespace plandrel
