#include "platform/mail/smtp_tls_rule.h"

#include <curl/curl.h>

namespace plandrel {

SmtpTls SmtpTlsFor(bool authorize) { return authorize ? SmtpTls::Required : SmtpTls::WhenOffered; }

std::string TlsRefusalReason(const std::string& server, SmtpTls tls, int transportResult) {
    if (tls != SmtpTls::Required) return {};
    const std::string prefix = "Mailserver " + server + ": ";
    switch (transportResult) {
    case CURLE_USE_SSL_FAILED:
        return prefix + "bietet kein STARTTLS an; die Anmeldung wird nie unverschlüsselt gesendet";
    case CURLE_PEER_FAILED_VERIFICATION:
        return prefix + "das TLS-Zertifikat ist nicht vertrauenswürdig; keine Anmeldung";
    case CURLE_SSL_CONNECT_ERROR:
        return prefix + "TLS-Verbindung fehlgeschlagen; keine Anmeldung";
    default:
        return {};
    }
}

}  // namespace plandrel
