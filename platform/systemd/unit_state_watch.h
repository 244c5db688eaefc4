#pragma once
// Tells when systemd reports a change of one unit (systemctl stop, a crash, a restart by
// systemd, a start from elsewhere) as it happens, from the unit's PropertiesChanged signal
// on the system bus. systemd sends unit signals only while some client has subscribed, so
// the watch subscribes for the life of its connection.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace plandrel {

class UnitStateWatch : public QObject {
    Q_OBJECT
public:
    UnitStateWatch(QDBusConnection bus, const QString& unit, QObject* parent = nullptr);

    // The object path systemd gives a unit of that name.
    static QString UnitObjectPath(const QString& unit);

signals:
    void unitChanged();

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    QDBusConnection bus_;
};

}  // namespace plandrel
