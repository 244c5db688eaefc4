/*
 * Turns the program's questions into modal Qt dialogs and their results back into the program's
 * own answer types. A message has its icon and buttons mapped to Qt, and the button pressed is
 * mapped back; the file dialog shows its rows through a proxy model that is switched on and off
 * with the selected name filter.
 */
#include "config_app/widgets/qt_user_dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "config_app/widgets/executable_file_filter.h"

namespace plandrel {

namespace {

QMessageBox::StandardButtons toQtButtons(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok: return QMessageBox::Ok;
        case MsgButtons::YesNo:
        case MsgButtons::YesNoDefaultNo: return QMessageBox::Yes | QMessageBox::No;
        case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    // Reached only by a value outside the enumeration, since the switch covers its members.
    return QMessageBox::Ok;
}

QMessageBox::Icon toQtIcon(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::None: return QMessageBox::NoIcon;
        case MsgIcon::Information: return QMessageBox::Information;
        case MsgIcon::Error: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

MsgAnswer QtUserDialogs::message(QWidget* parent, const QString& text, MsgIcon icon,
                                 MsgButtons buttons, const QString& title) {
    QMessageBox box(toQtIcon(icon), title.isEmpty() ? QStringLiteral("Orbisk plandrel") : title,
                    text, toQtButtons(buttons), parent);
    // Left unset, Qt would choose the default button itself.
    if (buttons == MsgButtons::YesNoDefaultNo) box.setDefaultButton(QMessageBox::No);
    switch (box.exec()) {
        case QMessageBox::Yes: return MsgAnswer::Yes;
        case QMessageBox::No: return MsgAnswer::No;
        case QMessageBox::Cancel: return MsgAnswer::Cancel;
        // Ok comes through here too and is settled by the return below.
        default: break;
    }
    // Closing a Yes/No/Cancel box with Escape means Cancel; a plain box only knows OK.
    return buttons == MsgButtons::Ok ? MsgAnswer::Ok
           : buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoDefaultNo ? MsgAnswer::No
                                          : MsgAnswer::Cancel;
}

std::optional<QString> QtUserDialogs::openFile(QWidget* parent, const QString& title,
                                               const QStringList& filters) {
    QFileDialog dialog(parent, title);
    // Qt's own dialog: it speaks the program's German and can filter on the execute bit.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    // The dialog is the proxy's parent and deletes it, so the raw pointer stays usable for as long
    // as the dialog can send its signal.
    auto* executables = new ExecutableFileFilter(&dialog);
    dialog.setProxyModel(executables);
    QObject::connect(&dialog, &QFileDialog::filterSelected, executables,
                     [executables](const QString& filter) { executables->setActive(filter == ExecutableFilesFilter()); });
    dialog.setNameFilters(filters);
    // The signal reports later choices only, so the starting state is set by hand from the first
    // entry, which the dialog preselects. The proxy is created active; an empty filter list
    // switches it off.
    executables->setActive(!filters.isEmpty() && filters.constFirst() == ExecutableFilesFilter());
    // An accepted dialog without a file counts as cancelled, which also keeps constFirst off an
    // empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

int QtUserDialogs::execDialog(QDialog& dialog) { return dialog.exec(); }

}  // namespace plandrel
