#pragma once
#include <QString>
#include <string>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace plandrel {

// The update server's description is fetched without blocking the window: the reply
// reports `finished` on the event loop. A server that accepts but stays silent ends
// the request after `timeoutMs`.
constexpr int kUpdateRequestTimeoutMs = 15'000;

QNetworkReply* RequestUpdateDescription(QNetworkAccessManager& network, const QUrl& address,
                                        int timeoutMs = kUpdateRequestTimeoutMs);

struct FetchedText {
    std::string bytes;  // as sent: the XML parser reads the document's own encoding
    QString errorText;  // empty when the transfer succeeded
};

// Reads a finished reply: its body, or the reason the transfer failed.
FetchedText ReadUpdateReply(QNetworkReply& reply);

}  // namespace plandrel
