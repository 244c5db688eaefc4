/*
 * Builds the header lines of one outgoing mail. ComposeMailHeaders is the top of the chain: it
 * takes date, encoded subject and message id from the other functions and returns one string per
 * header. The subject is cleaned on the way, but sender and recipient go in exactly as given, so
 * IsAcceptableMailAddress has to be asked before composing. No state is kept between calls.
 */
#include "platform/mail/mail_headers.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace plandrel {
namespace {

// Longest plain subject we put on one line; RFC 5322 allows 998 characters a line.
constexpr std::size_t MaxPlainSubject = 900;
// 45 bytes give 60 base64 characters, with "=?UTF-8?B?" and "?=" 72: below the 75 of RFC 2047.
constexpr std::size_t EncodedWordBytes = 45;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool IsUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::string Base64(std::string_view bytes) {
    // Four characters for every started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock writes at the end: 45 bytes need 4 * 15 + 1 = 61. The resize below cuts the
    // NUL off again.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

bool NeedsEncoding(std::string_view text) {
    // Length alone forces encoding even for plain ASCII, because only encoded words get folded
    // over several lines.
    if (text.size() > MaxPlainSubject) return true;
    if (text.find("=?") != std::string_view::npos) return true;  // would read as an encoded word
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7e) return true;
    return false;
}

bool IsDomainChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

bool IsAcceptableMailAddress(std::string_view address) {
    for (unsigned char c : address)
        if (IsControl(c)) return false;
    return true;
}

std::string FlattenHeaderText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Remembers that the break already gave its blank, so "a\r\n\r\nb" becomes "a b".
    bool inBreak = false;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!inBreak) out += ' ';
            inBreak = true;
        } else {
            out += c;
            inBreak = false;
        }
    }
    return out;
}

std::string EncodeSubject(std::string_view utf8Subject) {
    // Flattening comes first: a CR or LF left in would count as a control character and force a
    // plain ASCII subject into base64, with the break still inside it.
    std::string subject = FlattenHeaderText(utf8Subject);
    if (!NeedsEncoding(subject)) return subject;

    std::string out;
    std::size_t pos = 0;
    while (pos < subject.size()) {
        std::size_t len = std::min(EncodedWordBytes, subject.size() - pos);
        // Never split a UTF-8 sequence between two words (unless it is longer than a word,
        // which only broken input can be).
        std::size_t cut = len;
        // subject[pos + cut] is the first byte of the next word, so it must not be a continuation
        // byte. With 44 ASCII letters and then a two-byte character, len is 45 and byte 45 is a
        // continuation; cut drops to 44 and the whole character opens the next word.
        while (pos + cut < subject.size() && cut > 0 &&
               IsUtf8Continuation(static_cast<unsigned char>(subject[pos + cut])))
            --cut;
        // Without this a run of 45 continuation bytes would leave pos where it is and the loop
        // would never end.
        if (cut == 0) cut = len;
        // The line break and blank fold the header; a reader drops them between two encoded words,
        // so the text joins up again.
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + Base64(std::string_view(subject).substr(pos, cut)) + "?=";
        pos += cut;
    }
    return out;
}

std::string FormatMailDate(std::time_t when) {
    static constexpr std::array<const char*, 7> Days{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> Months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&when, &local);
    // tm_gmtoff counts seconds east of UTC. The sign is taken before labs: -12600 gives -210
    // minutes, then '-' and 210, printed as "-0330".
    long offsetMinutes = local.tm_gmtoff / 60;
    char sign = offsetMinutes < 0 ? '-' : '+';
    offsetMinutes = std::labs(offsetMinutes);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", Days[local.tm_wday % 7],
                  local.tm_mday, Months[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec, sign, offsetMinutes / 60, offsetMinutes % 60);
    return buffer;
}

std::string MakeMessageId(std::string_view sender, std::string_view uniquePart) {
    std::string domain = "localhost";
    auto at = sender.rfind('@');
    if (at != std::string_view::npos) {
        std::string_view candidate = sender.substr(at + 1);
        if (!candidate.empty() && candidate.back() == '>') candidate.remove_suffix(1);
        // One character outside letters, digits, '.' and '-' rejects the whole candidate, and the
        // id keeps "localhost".
        bool ok = !candidate.empty();
        for (char c : candidate) ok = ok && IsDomainChar(c);
        if (ok) domain = candidate;
    }
    return "<" + std::string(uniquePart) + "@" + domain + ">";
}

std::vector<std::string> ComposeMailHeaders(const MailMessage& message, std::time_t when,
                                            std::string_view uniquePart) {
    std::vector<std::string> headers;
    headers.push_back("Date: " + FormatMailDate(when));
    if (!message.sender.empty()) headers.push_back("From: " + message.sender);
    headers.push_back("To: " + message.recipient);
    headers.push_back("Subject: " + EncodeSubject(message.subject));
    headers.push_back("Message-ID: " + MakeMessageId(message.sender, uniquePart));
    headers.push_back("X-Mailer: " + std::string(MailerIdentification));
    return headers;
}

}  // namespace plandrel
