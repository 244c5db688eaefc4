/*
 * Connects the edit signals of the task and message pages to the window's unsaved-changes flag.
 * Fields are found by searching the finished pages, so a widget added after TrackEdits has run is
 * not tracked.
 */
#include "config_app/main_window/change_tracking.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "config_app/mail_page/mail_page.h"
#include "config_app/main_window/main_window.h"
#include "config_app/task_page/task_page.h"
#include "config_app/widgets/image_button.h"

namespace plandrel {

namespace {

// Using the window as context ends these connections with it. The signals also fire when code
// changes a value, so filling a field marks a change unless its signals are blocked.
void TrackPage(MainWindow& window, QWidget& page) {
    auto changed = [&window] { window.setChangedStatus(); };
    for (auto* field : page.findChildren<QLineEdit*>()) QObject::connect(field, &QLineEdit::textChanged, &window, changed);
    for (auto* text : page.findChildren<QPlainTextEdit*>()) {
        QObject::connect(text, &QPlainTextEdit::textChanged, &window, changed);
    }
    // Only checkable buttons emit toggled; a plain push button connected here never raises the
    // flag.
    for (auto* box : page.findChildren<QAbstractButton*>()) {
        if (qobject_cast<ImageButton*>(box)) continue;  // commands set the flag themselves
        QObject::connect(box, &QAbstractButton::toggled, &window, changed);
    }
    for (auto* list : page.findChildren<QComboBox*>()) {
        QObject::connect(list, &QComboBox::currentIndexChanged, &window, changed);
    }
}

}  // namespace

void TrackEdits(MainWindow& window) {
    TrackPage(window, window.taskPage());
    TrackPage(window, window.mailPage());
}

}  // namespace plandrel
