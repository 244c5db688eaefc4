#pragma once
// The window's dialog seam for tests of the service features: messages are answered
// and recorded as in the main window's tests; the program's own modal windows are
// handed to `onDialog`, which can drive them (or run them with exec()).
#include <functional>

#include <QDialog>

#include "recording_dialogs.h"

namespace plandrel::testing {

class ScriptedDialogs : public RecordingDialogs {
public:
    int execDialog(QDialog& dialog) override {
        RecordingDialogs::execDialog(dialog);
        return onDialog ? onDialog(dialog) : QDialog::Rejected;
    }

    std::vector<QString> texts() const {
        std::vector<QString> result;
        for (const AskedMessage& message : asked) result.push_back(message.text);
        return result;
    }

    std::function<int(QDialog&)> onDialog;
};

}  // namespace plandrel::testing
