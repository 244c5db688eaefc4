#include "config_app/widgets/qt_user_dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace plandrel {

namespace {

QMessageBox::StandardButtons toQtButtons(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok: return QMessageBox::Ok;
        case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
        case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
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
    switch (box.exec()) {
        case QMessageBox::Yes: return MsgAnswer::Yes;
        case QMessageBox::No: return MsgAnswer::No;
        case QMessageBox::Cancel: return MsgAnswer::Cancel;
        default: break;
    }
    // Closing a Yes/No/Cancel box with Escape means Cancel; a plain box only knows OK.
    return buttons == MsgButtons::Ok ? MsgAnswer::Ok
           : buttons == MsgButtons::YesNo ? MsgAnswer::No
                                          : MsgAnswer::Cancel;
}

std::optional<QString> QtUserDialogs::openFile(QWidget* parent, const QString& title,
                                               const QStringList& filters) {
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

int QtUserDialogs::execDialog(QDialog& dialog) { return dialog.exec(); }

}  // namespace plandrel
