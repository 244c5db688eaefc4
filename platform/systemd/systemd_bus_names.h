/*
 * Fixed D-Bus addresses for talking to systemd: the bus name and object path that calls are sent
 * to, and the interfaces whose methods are called or whose properties are read there.
 */
#pragma once
// The names systemd's manager answers to on the system bus.

#include <QString>

namespace plandrel::systemd_bus {

inline const QString kService = QStringLiteral("org.freedesktop.systemd1");
inline const QString kManagerPath = QStringLiteral("/org/freedesktop/systemd1");
inline const QString kManagerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");
inline const QString kUnitInterface = QStringLiteral("org.freedesktop.systemd1.Unit");
inline const QString kServiceInterface = QStringLiteral("org.freedesktop.systemd1.Service");
inline const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

}  // namespace plandrel::systemd_bus
