#include "platform/systemd/unit_state_watch.h"

#include <QDBusMessage>
#include <QDBusPendingCall>

#include "platform/systemd/systemd_bus_names.h"

namespace plandrel {

using namespace systemd_bus;

QString UnitStateWatch::UnitObjectPath(const QString& unit) {
    // systemd's bus label: every byte but [A-Za-z0-9] becomes _xx.
    QString label;
    for (const char byte : unit.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            label += QLatin1Char(static_cast<char>(c));
        else
            label += QStringLiteral("_%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return kManagerPath + QStringLiteral("/unit/") + label;
}

UnitStateWatch::UnitStateWatch(QDBusConnection bus, const QString& unit, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    if (!bus_.isConnected()) return;
    bus_.connect(kService, UnitObjectPath(unit), kProperties, QStringLiteral("PropertiesChanged"), this,
                 SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    // Fire and forget: without the subscription systemd keeps its unit signals to itself;
    // a refusal leaves the panel as it was before, correct at every click.
    bus_.asyncCall(QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface, QStringLiteral("Subscribe")));
}

void UnitStateWatch::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                         const QStringList& invalidated) {
    if (interface != kUnitInterface) return;
    if (changed.contains(QStringLiteral("ActiveState")) || changed.contains(QStringLiteral("LoadState")) ||
        invalidated.contains(QStringLiteral("ActiveState")))
        emit unitChanged();
}

}  // namespace plandrel
