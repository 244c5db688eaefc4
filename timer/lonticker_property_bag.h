#pragma once
// The property store a container keeps for a persisted timer: named values, names
// compared without regard to letter case. A value equal to its default is not stored,
// and reading a missing name gives the default, so a bag holds only what differs.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace plandrel {

class LontickerPropertyBag {
public:
    void Write(const QString& name, const QVariant& value, const QVariant& defaultValue);
    QVariant Read(const QString& name, const QVariant& defaultValue) const;
    bool Contains(const QString& name) const;
    // The names as written, in no particular order.
    QStringList Names() const;

private:
    struct Stored {
        QString name;
        QVariant value;
    };
    QMap<QString, Stored> values_;  // by lower-case name
};

}  // namespace plandrel
