#pragma once
// The fields of a task being repaired whose value could not be read from config.xml: each
// shows a red frame and, as its tooltip, why it was left empty, until the user changes it or
// the editor is cleared.

#include <vector>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace plandrel {

class UnreadFieldMarks : public QObject {
    Q_OBJECT
public:
    explicit UnreadFieldMarks(QObject* parent) : QObject(parent) {}

    void mark(QWidget* field, const QString& reason);
    void clearAll();

    // Why the field was left empty; empty when it is not marked.
    static QString reasonOf(const QWidget* field);

private:
    struct Marked {
        QPointer<QWidget> field;
        QString styleSheet;  // what it had before the mark
        QString toolTip;
        std::vector<QMetaObject::Connection> edited;
    };
    void clear(QWidget* field);

    std::vector<Marked> marked_;
};

}  // namespace plandrel
