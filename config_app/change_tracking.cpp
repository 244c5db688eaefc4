/*
 * Connects the input widgets of the task and mail pages to the window's changed flag. The search
 * covers nested widgets but runs once, so the pages must be fully built before TrackEdits() is
 * called, and fields added later are not tracked.
 */
#include "config_app/change_tracking.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "config_app/frm_mail_settings.h"
#include "config_app/frm_main.h"
#include "config_app/frm_task_list.h"
#include "config_app/image_button.h"

namespace plandrel {

namespace {

void TrackPage(FrmMain& window, QWidget& page) {
    // The window is also the context object of each connection, so the captured reference is not
    // used after the window is gone.
    auto changed = [&window] { window.SetChangedStatus(); };
    for (auto* field : page.findChildren<QLineEdit*>()) QObject::connect(field, &QLineEdit::textChanged, &window, changed);
    for (auto* text : page.findChildren<QPlainTextEdit*>()) {
        QObject::connect(text, &QPlainTextEdit::textChanged, &window, changed);
    }
    for (auto* box : page.findChildren<QAbstractButton*>()) {
        if (qobject_cast<ImageButton*>(box)) continue;  // commands set the flag themselves
        // toggled fires when the checked state changes, not on every click.
        QObject::connect(box, &QAbstractButton::toggled, &window, changed);
    }
    for (auto* list : page.findChildren<QComboBox*>()) {
        QObject::connect(list, &QComboBox::currentIndexChanged, &window, changed);
    }
}

}  // namespace

void TrackEdits(FrmMain& window) {
    TrackPage(window, window.taskPage());
    TrackPage(window, window.mailPage());
}

}  // namespace plandrel
