#pragma once
#include <QLabel>
#include <QString>
#include <QWidget>

class QLineEdit;

namespace plandrel {

// Creates a control with its design name; every control is found by that name.
template <class Control>
Control* Named(QWidget* parent, const char* objectName) {
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(objectName));
    return control;
}

// The title bar of a frame (" Task Einstellungen", ...): a full-width coloured label.
QLabel* FrameTitle(QWidget* parent, const char* objectName);

// A two-digit time field of the schedule editor.
QLineEdit* TimeField(QWidget* parent, const char* objectName);

}  // namespace plandrel
