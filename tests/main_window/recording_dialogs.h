/*
 * Stands in for the real dialogs so that no test waits for a user: message() logs its arguments
 * and takes the next scripted answer, execDialog() logs the dialog's name without running it, and
 * openFile() returns no file.
 */
#pragma once
// Answers the window's questions from a script and records what was asked.
#include <deque>
#include <vector>

#include <QDialog>

#include "config_app/widgets/user_dialogs.h"

namespace plandrel::testing {

struct AskedMessage {
    QString text;
    MsgIcon icon;
    MsgButtons buttons;
};

class RecordingDialogs : public UserDialogs {
public:
    MsgAnswer message(QWidget*, const QString& text, MsgIcon icon, MsgButtons buttons, const QString&) override {
        asked.push_back({text, icon, buttons});
        if (!answers.empty()) {
            const MsgAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        }
        // With the script used up, a question gets No, so a forgotten answer does not agree to
        // anything.
        return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::No;
    }
    std::optional<QString> openFile(QWidget*, const QString&, const QStringList&) override { return std::nullopt; }
    int execDialog(QDialog& dialog) override {
        dialogs.push_back(dialog.objectName());
        return QDialog::Accepted;
    }

    std::deque<MsgAnswer> answers;
    std::vector<AskedMessage> asked;
    std::vector<QString> dialogs;
};

}  // namespace plandrel::testing
