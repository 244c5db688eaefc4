#pragma once
// The service's Mailer: the libcurl transport of the mail module, loaded when the first
// message goes out. Most services send mail rarely, and libcurl with the TLS and login
// libraries behind it would otherwise be most of an idle service's memory. Once loaded the
// module stays for the life of the process.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/mail/curl_mailer.h"

namespace plandrel {

class ModuleMailer final : public Mailer {
public:
    // `module` is an absolute path (the program directory's file, never a search). A module
    // that cannot be loaded fails the Send with MailSetupFailed and is tried again on the
    // next one, so that a repaired installation needs no restart; `reportLoadFailure` hears
    // why the first time.
    ModuleMailer(std::filesystem::path module, CurlMailerOptions options,
                 std::function<void(const std::string& reason)> reportLoadFailure = {});
    ~ModuleMailer() override;

    int Send(const MailMessage& message) override;
    int lastSystemError() const override;

private:
    bool load();

    std::filesystem::path module_;
    CurlMailerOptions options_;
    std::function<void(const std::string&)> reportLoadFailure_;
    bool failureReported_ = false;
    void* handle_ = nullptr;
    std::unique_ptr<Mailer> mailer_;
};

}  // namespace plandrel
