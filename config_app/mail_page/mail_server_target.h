#pragma once
// Where the server test connects. An administrator may write "host:port" (or
// "[v6-address]:port") in the server field; the service accepts the same form, so the
// test then tries that one port instead of the usual pair.

#include <optional>

#include <QString>

namespace plandrel {

struct MailServerTarget {
    QString host;
    std::optional<quint16> port;  // set only when the text names one
};

MailServerTarget ParseMailServerTarget(const QString& text);

}  // namespace plandrel
