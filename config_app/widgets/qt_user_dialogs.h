#pragma once
#include "config_app/widgets/user_dialogs.h"

namespace plandrel {

// The desktop's own message boxes and file dialog.
class QtUserDialogs : public UserDialogs {
public:
    MsgAnswer message(QWidget* parent, const QString& text, MsgIcon icon, MsgButtons buttons,
                      const QString& title) override;
    std::optional<QString> openFile(QWidget* parent, const QString& title,
                                    const QStringList& filters) override;
    int execDialog(QDialog& dialog) override;
};

}  // namespace plandrel
