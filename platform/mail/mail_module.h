#pragma once
// What the service and the mail module agree on: the module's file name beside the
// programs and the one function it exports, which makes a CurlMailer.

#include "platform/mail/curl_mailer.h"

namespace plandrel {

inline constexpr char kMailModuleFileName[] = "libplandrel_mail.so";
inline constexpr char kMailModuleFactoryName[] = "plandrel_make_curl_mailer";

// Made with the options given; the caller owns the result (delete it, the module stays).
using MailModuleFactory = Mailer* (*)(const CurlMailerOptions& options);

}  // namespace plandrel
