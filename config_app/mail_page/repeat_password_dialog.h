#pragma once
// The small modal window that asks for the login password a second time before a server
// with authentication is added. OK only hides it; the caller compares the text.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace plandrel {

class RepeatPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit RepeatPasswordDialog(QWidget* parent = nullptr);

    QLabel* lblRepeatPwd;
    QLabel* lblPWD;
    QLineEdit* txtRepeatPwd;
    QPushButton* cmdOK;
};

}  // namespace plandrel
