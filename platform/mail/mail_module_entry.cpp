// The mail module's one exported function (see mail_module.h).
#include "platform/mail/mail_module.h"

extern "C" __attribute__((visibility("default"))) plandrel::Mailer* plandrel_make_curl_mailer(
    const plandrel::CurlMailerOptions& options) {
    return new plandrel::CurlMailer(options);
}

// The service resolves the factory by name; this keeps name and signature in step.
[[maybe_unused]] static constexpr plandrel::MailModuleFactory kFactoryCheck = &plandrel_make_curl_mailer;
