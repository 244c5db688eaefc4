#pragma once
// The header lines of an outgoing message. Every line is built here from checked parts,
// so no text out of config.xml can end a header early and start one of its own.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mail/mailer.h"

namespace plandrel {

inline constexpr std::string_view MailerIdentification = "Brisel Plandrel Mail System";

// True for an address that can stand in an SMTP command and a header line: free of control
// characters (CR and LF above all). An empty sender is the null sender "<>", an empty
// recipient is refused by the caller.
bool IsAcceptableMailAddress(std::string_view address);

// Runs of CR and LF become one blank: the subject stays on its own header line.
std::string FlattenHeaderText(std::string_view text);

// The subject as it goes on the wire: plain printable ASCII stays as it is, anything else
// becomes RFC 2047 encoded words (UTF-8, base64), folded so that no line grows too long.
std::string EncodeSubject(std::string_view utf8Subject);

// RFC 5322 date of `when` in local time, English names whatever the locale says:
// "Wed, 16 Dec 2026 09:17:19 +0100".
std::string FormatMailDate(std::time_t when);

// "<unique@domain>" with the domain of `sender`, or "localhost" when it has none.
std::string MakeMessageId(std::string_view sender, std::string_view uniquePart);

// Date, From (left out for the null sender), To, Subject, Message-ID and X-Mailer, each
// without its line end.
std::vector<std::string> ComposeMailHeaders(const MailMessage& message, std::time_t when,
                                            std::string_view uniquePart);

}  // namespace plandrel
