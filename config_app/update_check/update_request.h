#pragma once
#include <QUrl>
#include <string>

#include "common/result.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace plandrel {

// The update server's description is fetched without blocking the window: the reply
// reports `finished` on the event loop. A server that accepts but stays silent ends
// the request after `timeoutMs`.
constexpr int kUpdateRequestTimeoutMs = 15'000;

QNetworkReply* RequestUpdateDescription(QNetworkAccessManager& network, const QUrl& address,
                                        int timeoutMs = kUpdateRequestTimeoutMs);

// Reads a finished reply: its body as sent (the XML parser reads the document's own
// encoding), or the reason the transfer failed.
Result<std::string> ReadUpdateReply(QNetworkReply& reply);

}  // namespace plandrel
