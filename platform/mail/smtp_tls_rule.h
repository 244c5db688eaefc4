#pragma once
// When a mail goes out over TLS. A login is a secret: it only ever travels inside a
// verified TLS session, so a server entry with login demands STARTTLS and a server that
// does not offer it (or a path that strips the offer) ends the attempt before AUTH. A
// server without login keeps taking TLS when offered and plain SMTP otherwise.

#include <string>

namespace plandrel {

enum class SmtpTls { WhenOffered, Required };

SmtpTls SmtpTlsFor(bool authorize);

// The reason of an attempt that `transportResult` ended before any login, for the journal
// and the trace; empty when the result is no such refusal.
std::string TlsRefusalReason(const std::string& server, SmtpTls tls, int transportResult);

}  // namespace plandrel
