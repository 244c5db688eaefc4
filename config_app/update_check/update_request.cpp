/*
 * Starts the download of the update description and later turns the finished reply into text or an
 * error message. Between the two calls the caller holds the reply, waits for its finished signal
 * and disposes of it.
 */
#include "config_app/update_check/update_request.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace plandrel {

QNetworkReply* RequestUpdateDescription(QNetworkAccessManager& network, const QUrl& address, int timeoutMs) {
    QNetworkRequest request(address);
    request.setTransferTimeout(timeoutMs);
    // A cached answer could hide a release published minutes ago.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return network.get(request);
}

Result<std::string> ReadUpdateReply(QNetworkReply& reply) {
    // HTTP error statuses such as 404 count as errors too, so a server's error page is not passed
    // on as a description. Reading consumes the body, so call this once per reply.
    if (reply.error() != QNetworkReply::NoError) return Result<std::string>::failure(reply.errorString().toStdString());
    return Result<std::string>::success(reply.readAll().toStdString());
}

}  // namespace plandrel
