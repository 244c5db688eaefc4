// The texts the mail transport builds without a server: server entries, header lines and
// the protocol trace.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

#include "platform/mail/mail_headers.h"
#include "platform/mail/mail_server_name.h"
#include "platform/mail/smtp_trace_filter.h"

namespace plandrel {
namespace {

// The expected host and port are compared only in rows marked valid. A refused text yields no
// value at all, so its two last fields take no part in the check.
struct ServerNameCase {
    const char* text;
    bool valid;
    const char* host;
    int port;
};

TEST(MailServerName, AcceptsHostAndOptionalPortOnly) {
    // A text without a port gives 25. Brackets are taken off the host, and what follows them must
    // be nothing or a colon with a port, so "[::1]x" fails. Without brackets, more than one colon
    // makes the whole text the host: "fe80::1" is an address on port 25, not the host "fe80:" with
    // port 1. Ports run from 1 to 65535 and must be digits to the end.
    const ServerNameCase cases[] = {
        {"mail.example.de", true, "mail.example.de", 25},
        {"mail.example.de:2525", true, "mail.example.de", 2525},
        {"127.0.0.1:587", true, "127.0.0.1", 587},
        {"[::1]:2525", true, "::1", 2525},
        {"[::1]", true, "::1", 25},
        {"fe80::1", true, "fe80::1", 25},
        {"", false, "", 0},
        {"mail.example.de:", false, "", 0},
        {"mail.example.de:0", false, "", 0},
        {"mail.example.de:65536", false, "", 0},
        {"mail.example.de:25x", false, "", 0},
        {"mail example.de", false, "", 0},
        {"mail.example.de/evil", false, "", 0},
        {"user@mail.example.de", false, "", 0},
        {"mail.example.de\r\nRSET", false, "", 0},
        {"mail.example.de?x", false, "", 0},
        {"[::1", false, "", 0},
        {"[::1]x", false, "", 0},
    };
    for (const auto& c : cases) {
        auto parsed = ParseMailServerName(c.text);
        // An assertion rather than an expectation, because the lines below dereference the parsed
        // value.
        ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
        if (!parsed) continue;
        EXPECT_EQ(parsed->host, c.host) << c.text;
        EXPECT_EQ(parsed->port, c.port) << c.text;
    }
}

// The brackets the parser removes have to come back here, or the port's colon could not be told
// from those of the address.
TEST(MailServerName, UrlPutsV6AddressesInBrackets) {
    EXPECT_EQ(SmtpUrl({"mail.example.de", 25}), "smtp://mail.example.de:25");
    EXPECT_EQ(SmtpUrl({"::1", 2525}), "smtp://[::1]:2525");
}

TEST(MailHeaders, SubjectLineBreaksCanNeverStartAHeader) {
    // A run of line breaks of whatever mix and length becomes one space, so the two characters
    // here and the three in the next text each leave a single gap.
    EXPECT_EQ(EncodeSubject("Fehler\r\nBcc: evil@example.test"), "Fehler Bcc: evil@example.test");
    EXPECT_EQ(EncodeSubject("a\n\n\rb"), "a b");
    EXPECT_EQ(EncodeSubject("Task fehlgeschlagen"), "Task fehlgeschlagen");
}

TEST(MailHeaders, NonAsciiSubjectBecomesShortEncodedWords) {
    // "Prüfung" is eight bytes in UTF-8, since ü takes two, which makes twelve Base64 characters
    // with one of padding.
    EXPECT_EQ(EncodeSubject("Prüfung"), "=?UTF-8?B?UHLDvGZ1bmc=?=");
    // Text that only looks like an encoded word must not be decoded by the reader.
    EXPECT_EQ(EncodeSubject("=?x?="), "=?UTF-8?B?PT94Pz0=?=");

    std::string longSubject;
    // Each round adds eight bytes, 320 in all. A word of 75 characters spends twelve on its frame,
    // and the 63 left hold at most 45 bytes in whole Base64 groups, so one word cannot carry this
    // subject.
    for (int i = 0; i < 40; ++i) longSubject += "Größe ";
    std::string encoded = EncodeSubject(longSubject);
    std::size_t start = 0;
    int words = 0;
    // Walks the folded header word by word. The last word has no separator after it, so it is
    // checked first and then ends the loop.
    while (start <= encoded.size()) {
        auto end = encoded.find("\r\n ", start);
        std::string word = encoded.substr(start, end == std::string::npos ? std::string::npos : end - start);
        EXPECT_LE(word.size(), 75u) << word;
        EXPECT_TRUE(word.starts_with("=?UTF-8?B?") && word.ends_with("?=")) << word;
        ++words;
        if (end == std::string::npos) break;
        // Steps over carriage return, line feed and the space that marks a continued header line.
        start = end + 3;
    }
    EXPECT_GT(words, 1);
}

TEST(MailHeaders, AddressesWithControlCharactersAreRefused) {
    EXPECT_TRUE(IsAcceptableMailAddress("admin@example.de"));
    EXPECT_TRUE(IsAcceptableMailAddress(""));
    EXPECT_FALSE(IsAcceptableMailAddress("admin@example.de\r\nRCPT TO:<x@y>"));
    EXPECT_FALSE(IsAcceptableMailAddress("admin@example.de\n"));
    // The explicit length keeps the zero byte in the text. Built from the bare literal, the string
    // would end after "a" and test nothing.
    EXPECT_FALSE(IsAcceptableMailAddress(std::string("a\0b", 3)));
}

TEST(MailHeaders, DateIsRfc5322WhateverTheLocale) {
    const char* oldTz = std::getenv("TZ");
    // Copied before the variable changes, because setenv may invalidate the text getenv returned.
    // Afterwards the old pointer only tells whether TZ was set.
    std::string savedTz = oldTz ? oldTz : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // With German names, a formatter that follows LC_TIME would write "Mi" and "Dez" instead of
    // the English forms the header needs.
    std::setlocale(LC_TIME, "de_DE.UTF-8");
    // 2026-12-16 08:17:19 UTC is a Wednesday, 09:17:19 in Berlin.
    EXPECT_EQ(FormatMailDate(1797409039), "Wed, 16 Dec 2026 09:17:19 +0100");
    // Locale and time zone belong to the whole process, so both go back before other tests run.
    std::setlocale(LC_TIME, "C");
    if (oldTz) setenv("TZ", savedTz.c_str(), 1); else unsetenv("TZ");
    tzset();
}

TEST(MailHeaders, MessageIdTakesTheSenderDomain) {
    // The domain is what follows the @. Without an @, or with a space or angle bracket in the
    // domain, "localhost" takes its place and the id stays well formed.
    EXPECT_EQ(MakeMessageId("alarm@firma.example", "abc.1"), "<abc.1@firma.example>");
    EXPECT_EQ(MakeMessageId("smtpuser", "abc.1"), "<abc.1@localhost>");
    EXPECT_EQ(MakeMessageId("x@bad domain>", "abc.1"), "<abc.1@localhost>");
}

TEST(SmtpTraceFilter, HidesEverythingSentDuringTheLogin) {
    using D = SmtpTraceFilter::Direction;
    // One filter sees the whole dialogue, because what it hides depends on the lines before.
    // Reordering these calls changes their meaning.
    SmtpTraceFilter f;
    EXPECT_EQ(f.filter(D::ToServer, "EHLO sink\r\n"), "EHLO sink\r\n");
    EXPECT_EQ(f.filter(D::ToServer, "AUTH PLAIN AGJvYgBnZWhlaW0=\r\n"), "AUTH PLAIN [login data hidden]\r\n");
    EXPECT_EQ(f.filter(D::FromServer, "535 5.7.8 invalid\r\n"), "535 5.7.8 invalid\r\n");
    EXPECT_EQ(f.filter(D::ToServer, "AUTH LOGIN\r\n"), "AUTH LOGIN [login data hidden]\r\n");
    EXPECT_EQ(f.filter(D::FromServer, "334 VXNlcm5hbWU6\r\n"), "334 VXNlcm5hbWU6\r\n");
    // Nothing in this line marks it as a login answer. It is hidden because AUTH LOGIN is still
    // open, which the 334 reply does not change.
    EXPECT_EQ(f.filter(D::ToServer, "Ym9i\r\n"), "[login data hidden]\r\n");
    EXPECT_EQ(f.filter(D::FromServer, "334 UGFzc3dvcmQ6\r\n"), "334 UGFzc3dvcmQ6\r\n");
    EXPECT_EQ(f.filter(D::ToServer, "Z2VoZWlt\r\n"), "[login data hidden]\r\n");
    EXPECT_EQ(f.filter(D::FromServer, "235 2.7.0 ok\r\n"), "235 2.7.0 ok\r\n");
    // The 235 reply ended the login, so client lines appear in full again.
    EXPECT_EQ(f.filter(D::ToServer, "MAIL FROM:<bob>\r\n"), "MAIL FROM:<bob>\r\n");
}

}  // namespace
}  // namespace plandrel
