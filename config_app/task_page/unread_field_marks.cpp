/*
 * Puts a red frame and a reason on a field and takes both away as soon as the field's value
 * changes. Marking saves the field's style sheet and tooltip and connects to its change signals;
 * the first change restores the saved look and drops the connections. The reason also sits on the
 * widget as a dynamic property, so it can be read without access to the list of marks.
 */
#include "config_app/task_page/unread_field_marks.h"

#include <algorithm>
#include <functional>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace plandrel {

namespace {

constexpr const char* kReasonProperty = "unreadReason";

// Connects `done` to every change of the field's value: its text, its choice, its check
// mark, or for a frame the check marks of the switches inside it.
std::vector<QMetaObject::Connection> OnChange(QWidget* field, QObject* context, const std::function<void()>& done) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) return {QObject::connect(line, &QLineEdit::textChanged, context, done)};
    if (auto* box = qobject_cast<QComboBox*>(field))
        return {QObject::connect(box, &QComboBox::currentIndexChanged, context, done)};
    // For other widgets the check marks count: a button watches itself, a container all buttons
    // below it at any depth. A widget with neither gets no connection, so its mark stays until it
    // is cleared from code.
    std::vector<QMetaObject::Connection> connections;
    QList<QAbstractButton*> buttons = field->findChildren<QAbstractButton*>();
    if (auto* button = qobject_cast<QAbstractButton*>(field)) buttons = {button};
    for (QAbstractButton* button : buttons)
        connections.push_back(QObject::connect(button, &QAbstractButton::toggled, context, done));
    return connections;
}

}  // namespace

void UnreadFieldMarks::mark(QWidget* field, const QString& reason) {
    // An old mark must go first. Otherwise the red frame would be saved as the field's own style
    // and come back on clearing.
    clear(field);
    Marked entry{field, field->styleSheet(), field->toolTip(), {}};
    // Only the field itself gets the frame, not the controls inside it.
    field->setStyleSheet(QStringLiteral("#%1 { border: 2px solid #d00000; }").arg(field->objectName()));
    field->setToolTip(reason);
    field->setProperty(kReasonProperty, reason);
    // Connected last, so only later changes lift the mark; a value set after marking counts as
    // such a change. With this object as context, the connections end with it.
    entry.edited = OnChange(field, this, [this, field] { clear(field); });
    marked_.push_back(std::move(entry));
}

// Does nothing for an unmarked field. One change ends the whole mark, so all its connections are
// cut, not just the one that fired.
void UnreadFieldMarks::clear(QWidget* field) {
    const auto found = std::find_if(marked_.begin(), marked_.end(), [field](const Marked& m) { return m.field == field; });
    if (found == marked_.end()) return;
    for (const QMetaObject::Connection& connection : found->edited) QObject::disconnect(connection);
    if (found->field) {
        found->field->setStyleSheet(found->styleSheet);
        found->field->setToolTip(found->toolTip);
        // An invalid QVariant removes the dynamic property, after which reasonOf() returns an
        // empty string.
        found->field->setProperty(kReasonProperty, QVariant());
    }
    marked_.erase(found);
}

void UnreadFieldMarks::clearAll() {
    while (!marked_.empty()) {
        QWidget* field = marked_.back().field;
        // A field destroyed meanwhile has no look to restore, so its entry is just dropped. Both
        // branches shorten the list, which ends the loop.
        if (field) {
            clear(field);
        } else {
            marked_.pop_back();
        }
    }
}

QString UnreadFieldMarks::reasonOf(const QWidget* field) { return field->property(kReasonProperty).toString(); }

}  // namespace plandrel
