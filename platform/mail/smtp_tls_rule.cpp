/*
 * Decides from the login setting whether TLS is a must, and turns three libcurl result codes into
 * a readable reason.
 */
#include "platform/mail/smtp_tls_rule.h"

#include <curl/curl.h>

#include "common/shared_text.h"
#include "common/string_table.h"

namespace plandrel {

SmtpTls SmtpTlsFor(bool authorize) { return authorize ? SmtpTls::Required : SmtpTls::WhenOffered; }

std::string TlsRefusalReason(const std::string& server, SmtpTls tls, int transportResult) {
    // With optional TLS the same codes yield no text, since the reasons speak only of a demanded
    // session.
    if (tls != SmtpTls::Required) return {};
    const auto refusal = [&](SharedText reason) { return FillPlaceholders(SharedStrings().text(reason), {server}); };
    switch (transportResult) {
    case CURLE_USE_SSL_FAILED: return refusal(SharedText::SmtpNoStartTls);
    case CURLE_PEER_FAILED_VERIFICATION: return refusal(SharedText::SmtpCertificateUntrusted);
    case CURLE_SSL_CONNECT_ERROR: return refusal(SharedText::SmtpTlsFailed);
    default: return {};
    }
}

}  // namespace plandrel
