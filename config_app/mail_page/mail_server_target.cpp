/*
 * Splits the server field into a host and an optional port; text that fits none of the accepted
 * forms comes back whole as the host, without an error.
 */
#include "config_app/mail_page/mail_server_target.h"

namespace plandrel {

namespace {

std::optional<quint16> parsePort(QStringView digits) {
    // Five digits are enough for 65535 and keep toInt from overflowing; the range check then turns
    // down 0 and 65536 to 99999.
    if (digits.isEmpty() || digits.size() > 5) return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9') return std::nullopt;
    const int value = digits.toInt();
    if (value < 1 || value > 65535) return std::nullopt;
    return static_cast<quint16>(value);
}

}  // namespace

MailServerTarget ParseMailServerTarget(const QString& text) {
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close > 1) {
            // For "[::1]:2525" close is 4, the host is the three characters "::1" and the port
            // starts at position 6.
            const QString host = text.mid(1, close - 1);
            if (close == text.size() - 1) return {host, std::nullopt};
            if (text.at(close + 1) == u':') {
                if (auto port = parsePort(QStringView(text).mid(close + 2))) return {host, port};
            }
        }
        return {text, std::nullopt};
    }
    // More than one colon without brackets is a bare IPv6 address, never host:port.
    if (text.count(u':') == 1) {
        const qsizetype colon = text.indexOf(u':');
        if (colon > 0) {
            if (auto port = parsePort(QStringView(text).mid(colon + 1))) return {text.left(colon), port};
        }
    }
    return {text, std::nullopt};
}

}  // namespace plandrel
