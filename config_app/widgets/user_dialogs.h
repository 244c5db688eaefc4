#pragma once
#include <optional>

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace plandrel {

enum class MsgIcon { None, Information, Error };
// YesNoDefaultNo: a question whose Yes throws something away; Return answers No.
enum class MsgButtons { Ok, YesNo, YesNoCancel, YesNoDefaultNo };
enum class MsgAnswer { Ok, Yes, No, Cancel };

// Every modal question of the configuration program goes through this seam: message
// boxes, the file-open dialog and the program's own modal windows. The window gets it at
// construction, so tests can answer the questions and read back what was asked.
class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // An empty title gives the program's default title.
    virtual MsgAnswer message(QWidget* parent, const QString& text, MsgIcon icon,
                              MsgButtons buttons, const QString& title = {}) = 0;

    // The chosen file's full path, or nothing when the user cancelled. `filters` are
    // Qt filter entries such as "Ausführbare Dateien (*)".
    virtual std::optional<QString> openFile(QWidget* parent, const QString& title,
                                            const QStringList& filters) = 0;

    // Shows one of the program's own windows modally; returns the dialog's result code.
    virtual int execDialog(QDialog& dialog) = 0;
};

}  // namespace plandrel
