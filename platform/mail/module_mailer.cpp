/*
 * Passes each Send on to a mailer that a shared library makes on first use. load() runs before
 * every Send and returns at once when the mailer exists; otherwise it tries again from the step
 * that is still open. The functions do no locking of their own around the handle, the mailer and
 * the report flag.
 */
#include "platform/mail/module_mailer.h"

#include <dlfcn.h>

#include "common/shared_text.h"
#include "common/string_table.h"
#include "platform/mail/mail_module.h"

namespace plandrel {
namespace {

std::string Reason(SharedText why, std::initializer_list<std::string_view> values) {
    return FillPlaceholders(SharedStrings().text(why), values);
}

}  // namespace

ModuleMailer::ModuleMailer(std::filesystem::path module, CurlMailerOptions options,
                           std::function<void(const std::string&)> reportLoadFailure)
    : module_(std::move(module)), options_(std::move(options)), reportLoadFailure_(std::move(reportLoadFailure)) {}

// The handle is never closed: libcurl and the TLS libraries are not made to be unloaded.
ModuleMailer::~ModuleMailer() = default;

bool ModuleMailer::load() {
    if (mailer_) return true;
    std::string reason;
    // dlopen would look up a name without a slash in the library search path, so a relative path
    // never gets that far.
    if (!module_.is_absolute()) {
        reason = Reason(SharedText::MailModulePathNotAbsolute, {module_.string()});
    } else {
        // The handle survives a factory that returned null; the next attempt then calls the
        // factory again without reopening the file.
        if (!handle_) handle_ = ::dlopen(module_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            // dlerror clears its message when read, so it is called once and the result kept.
            const char* error = ::dlerror();
            reason = Reason(SharedText::MailModuleNotLoaded, {error ? std::string(error) : module_.string()});
        } else if (auto factory = reinterpret_cast<MailModuleFactory>(::dlsym(handle_, kMailModuleFactoryName))) {
            mailer_.reset(factory(options_));
            if (mailer_) return true;
            reason = Reason(SharedText::MailModuleMadeNoMailer, {module_.string()});
        } else {
            reason = Reason(SharedText::MailModuleLacksFactory, {module_.string(), kMailModuleFactoryName});
            ::dlclose(handle_);  // a corrected file is loaded afresh
            handle_ = nullptr;
        }
    }
    // The flag is never reset: later failures stay silent even when their reason differs.
    if (reportLoadFailure_ && !failureReported_) reportLoadFailure_(reason);
    failureReported_ = true;
    return false;
}

int ModuleMailer::Send(const MailMessage& message) {
    return load() ? mailer_->Send(message) : MailSetupFailed;
}

// 0 as well while no mailer has been loaded, so a MailSetupFailed from load() carries no system
// error.
int ModuleMailer::lastSystemError() const {
    return mailer_ ? mailer_->lastSystemError() : 0;
}

}  // namespace plandrel
