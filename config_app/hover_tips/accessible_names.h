#pragma once
// The image buttons show a picture and nothing else, so a screen reader would announce
// "button" and no more. Each gets the words a sighted user reads for it: the caption
// beside it or its one-line description as name, its balloon text as description.

class QWidget;

namespace plandrel {

class MainWindow;

// Names every image button of the main window; the browse button follows the task kind.
void NameImageButtons(MainWindow& window);

// The same for the picker button of the service account window.
void NameAccountWindowButtons(QWidget& window);

}  // namespace plandrel
