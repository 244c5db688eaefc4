/*
 * Sends one mail per call through libcurl and returns either one of the mailer's own codes or the
 * CURLcode of the transfer. Send checks addresses and server name first, then builds recipients,
 * headers and MIME parts, sets the options and runs the transfer through PerformAskingOften. While
 * that runs, libcurl calls back into TraceCallback and AbandonCallback, which reach the caller's
 * functions through pointers into options_. After a failure the system error is kept in
 * lastSystemError_ and a TLS refusal is explained to the trace and the report.
 */
#include "platform/mail/curl_mailer.h"

#include <curl/curl.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <string>

#include "platform/mail/mail_headers.h"
#include "platform/mail/mail_server_name.h"
#include "platform/mail/smtp_tls_rule.h"
#include "platform/mail/smtp_trace_filter.h"

namespace plandrel {
namespace {

// One overload per libcurl type, so the three smart pointers below share this deleter and each
// still calls the matching release function.
struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlDeleter>;
using CurlMime = std::unique_ptr<curl_mime, CurlDeleter>;

bool GlobalInitDone() {
    // The static runs the global set-up once per process, even with several threads calling. A
    // failure is remembered as well and not tried again.
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return done;
}

bool Append(CurlList& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) return false;
    // Appending to a non-empty list returns the same head, so the old pointer must be released
    // first; reset alone would free the list it is about to hold. On failure above, the old list
    // stays owned and intact.
    list.release();
    list.reset(grown);
    return true;
}

// Mail lines end in CRLF; texts from the settings may carry bare LF or CR.
std::string WithCrlf(std::string_view text) {
    std::string out;
    // Leaves room for one added character in sixteen: 1600 characters reserve 1700. More line
    // breaks than that only cost a reallocation.
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // Skips the LF of an existing CRLF so that it is not doubled: "a\r\nb\rc\n" becomes
            // "a\r\nb\r\nc\r\n".
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string UniqueMessagePart() {
    std::random_device random;
    std::uniform_int_distribution<unsigned long long> any;
    // Two 64-bit numbers take 32 hex digits, the dot 1, the time at most 20 and the terminator 1:
    // 54 of the 64 bytes.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%016llx%016llx.%lld", any(random), any(random),
                  static_cast<long long>(std::time(nullptr)));
    return buffer;
}

bool AddBody(curl_mime* mime, const std::string& body) {
    curl_mimepart* part = curl_mime_addpart(mime);
    std::string text = WithCrlf(body);
    // curl_mime_data copies the bytes, so the local text may go away before the transfer. A null
    // part stops the chain before it is used.
    return part && curl_mime_data(part, text.data(), text.size()) == CURLE_OK &&
           curl_mime_type(part, "text/plain; charset=UTF-8") == CURLE_OK &&
           // Quoted-printable goes through every server, 8BITMIME or not.
           curl_mime_encoder(part, "quoted-printable") == CURLE_OK;
}

bool AddAttachment(curl_mime* mime, const MailAttachment& attachment) {
    curl_mimepart* part = curl_mime_addpart(mime);
    // The size is passed explicitly, so content with zero bytes goes out whole; base64 then keeps
    // it within plain mail lines.
    return part && curl_mime_data(part, attachment.content.data(), attachment.content.size()) == CURLE_OK &&
           curl_mime_filename(part, attachment.fileName.c_str()) == CURLE_OK &&
           curl_mime_type(part, attachment.contentType.c_str()) == CURLE_OK &&
           curl_mime_encoder(part, "base64") == CURLE_OK;
}

struct TraceContext {
    SmtpTraceFilter filter;
    const std::function<void(std::string_view)>* sink = nullptr;
    const std::function<void()>* greeted = nullptr;
    bool heardServer = false;
};

int TraceCallback(CURL*, curl_infotype type, char* data, size_t size, void* context) {
    auto* trace = static_cast<TraceContext*>(context);
    using Direction = SmtpTraceFilter::Direction;
    // Only the first line from the server counts as the greeting. This comes before the sink test
    // because greeted may be set without a trace.
    if (type == CURLINFO_HEADER_IN && !trace->heardServer) {
        trace->heardServer = true;
        if (trace->greeted) (*trace->greeted)();
    }
    if (!trace->sink) return 0;
    std::string_view text(data, size);
    switch (type) {
        case CURLINFO_TEXT:
            (*trace->sink)("* " + trace->filter.filter(Direction::Info, text));
            break;
        case CURLINFO_HEADER_IN:
            (*trace->sink)("< " + trace->filter.filter(Direction::FromServer, text));
            break;
        case CURLINFO_HEADER_OUT:
            (*trace->sink)("> " + trace->filter.filter(Direction::ToServer, text));
            break;
        default:
            break;  // message data and TLS records are not part of the trace
    }
    return 0;
}

// Non-zero ends the transfer with CURLE_ABORTED_BY_CALLBACK.
int AbandonCallback(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& abandon = *static_cast<const std::function<bool()>*>(context);
    return abandon() ? 1 : 0;
}

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// curl_easy_perform, but with the wait between two looks at the connection bounded, so
// that `abandon` is asked at least every 100 ms and not only once a second.
CURLcode PerformAskingOften(CURL* easy, const std::function<bool()>& abandon) {
    // Without a function to ask, the ordinary blocking call is enough.
    if (!abandon) return curl_easy_perform(easy);
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    int running = 1;
    while (running) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_SEND_ERROR;
            break;
        }
        if (!running) break;
        // Asked after each round of work; the poll below returns after 100 ms at the latest, or
        // sooner when the connection has something to do.
        if (abandon()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
    }
    int left = 0;
    // The transfer's own result arrives as a message, not from curl_multi_perform. After an
    // abandoned transfer there is normally none, so the result set above stands.
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) result = message->data.result;
    // The easy handle must leave the multi handle before that is cleaned up on return; the caller
    // still reads the error number from it.
    curl_multi_remove_handle(multi.get(), easy);
    return result;
}

}  // namespace

CurlMailer::CurlMailer(CurlMailerOptions options) : options_(std::move(options)) {}

int CurlMailer::Send(const MailMessage& message) {
    // Cleared first, so that a message refused before any connection does not show the error of an
    // earlier one.
    lastSystemError_ = 0;
    if (message.recipient.empty() || !IsAcceptableMailAddress(message.recipient) ||
        !IsAcceptableMailAddress(message.sender))
        return MailRefusedAddress;
    auto server = ParseMailServerName(message.server);
    if (!server) return MailBadServerName;
    if (!GlobalInitDone()) return MailSetupFailed;

    // Declared before the lists and the MIME tree, so it is destroyed after them, on the early
    // returns too.
    CurlHandle curl(curl_easy_init());
    if (!curl) return MailSetupFailed;
    CURL* c = curl.get();

    CurlList recipients;
    CurlList headers;
    CurlMime mime(curl_mime_init(c));
    if (!mime || !Append(recipients, message.recipient)) return MailSetupFailed;
    for (const std::string& line : ComposeMailHeaders(message, std::time(nullptr), UniqueMessagePart()))
        if (!Append(headers, line)) return MailSetupFailed;
    if (!AddBody(mime.get(), message.body)) return MailSetupFailed;
    if (message.attachment && !AddAttachment(mime.get(), *message.attachment)) return MailSetupFailed;

    const std::string url = SmtpUrl(*server);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    // Keeps libcurl from using signals for its time-outs, which would affect the whole
    // multithreaded process.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.totalTimeout.count()));
    const SmtpTls tls = SmtpTlsFor(message.authorize);
    // CURLUSESSL_ALL fails the attempt when TLS cannot be had; CURLUSESSL_TRY carries on without
    // it.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(tls == SmtpTls::Required ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate carry the name of the server that was asked for, on top of
    // the chain check above.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options_.caFile.c_str());
    if (options_.abandon) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, AbandonCallback);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &options_.abandon);
        // libcurl calls the progress function only when this is switched off.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    if (message.authorize) {
        curl_easy_setopt(c, CURLOPT_USERNAME, message.login.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, message.password.c_str());
    }
    if (!message.sender.empty()) curl_easy_setopt(c, CURLOPT_MAIL_FROM, message.sender.c_str());
    // libcurl copies string options but keeps bare pointers to the lists and the MIME tree, so
    // these must outlive the transfer.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    TraceContext trace;
    if (options_.trace || options_.greeted) {
        if (options_.trace) trace.sink = &options_.trace;
        if (options_.greeted) trace.greeted = &options_.greeted;
        curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, TraceCallback);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, &trace);
        // The debug function is called only in verbose mode, so greeted needs it even when no
        // trace is wanted.
        curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    }

    CURLcode result = PerformAskingOften(c, options_.abandon);
    if (result != CURLE_OK) {
        long osError = 0;
        if (curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &osError) == CURLE_OK) lastSystemError_ = static_cast<int>(osError);
        // An empty reason means there is no TLS refusal to explain; the caller then has just the
        // returned code and the system error.
        if (const std::string reason = TlsRefusalReason(message.server, tls, result); !reason.empty()) {
            if (options_.trace) options_.trace("* " + reason + "\n");
            if (options_.report) options_.report(reason);
        }
    }
    return static_cast<int>(result);
}

}  // namespace plandrel
