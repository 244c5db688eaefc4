// The SMTP client against a real SMTP server on loopback.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include <curl/curl.h>

#include "platform/mail/curl_mailer.h"
#include "tests/mail/smtp_sink_test.h"

namespace plandrel {
namespace {

using testing::DeadPort;
using testing::MakeLoopbackCertificate;
using testing::NoGreetingPort;
using testing::SmtpSink;
using testing::SmtpSinkOptions;

class CurlMailerTest : public testing::SmtpSinkTest {
protected:
    // Builds a complete message with no login and no attachment; each case alters its own copy.
    // The sink must already be running, since its server name goes into the message. The body has
    // a bare line feed and non-ASCII characters, so a plain delivery also tests line ends and
    // encoding.
    static MailMessage messageTo(const SmtpSink& sink) {
        MailMessage m;
        m.sender = "zorbex@firma.example";
        m.recipient = "admin@firma.example";
        m.subject = "Störung";
        m.body = "Zeile eins\nZeile zwei: äöüß €";
        m.server = sink.serverName();
        return m;
    }
};

TEST_F(CurlMailerTest, DeliversOneMessageOverOneConnectionWithAllHeaders) {
    auto sink = startSink();
    ASSERT_TRUE(sink);
    CurlMailer mailer;
    ASSERT_EQ(mailer.Send(messageTo(*sink)), MailDelivered);

    auto mails = sink->messages();
    // Stops the test here on a wrong count, because mails[0] below would otherwise read past the
    // end.
    ASSERT_EQ(mails.size(), 1u);
    const auto& mail = mails[0];
    // One connection for one mail: a probe beforehand or a silent second attempt would raise the
    // count.
    EXPECT_EQ(sink->connectionCount(), 1);
    EXPECT_EQ(mail.mailFrom, "zorbex@firma.example");
    EXPECT_EQ(mail.rcptTos, std::vector<std::string>{"admin@firma.example"});
    EXPECT_EQ(mail.header("From"), std::vector<std::string>{"zorbex@firma.example"});
    EXPECT_EQ(mail.header("To"), std::vector<std::string>{"admin@firma.example"});
    EXPECT_EQ(mail.header("X-Mailer"), std::vector<std::string>{"Brisel Plandrel Mail System"});
    EXPECT_EQ(mail.header("Date").size(), 1u);
    ASSERT_EQ(mail.header("Message-ID").size(), 1u);
    // The closing bracket belongs to the check: the domain must be the last part of the ID. Both
    // addresses share this domain.
    EXPECT_TRUE(mail.header("Message-ID")[0].ends_with("@firma.example>"));
    EXPECT_EQ(mail.subject, "Störung");
    EXPECT_EQ(mail.body, "Zeile eins\nZeile zwei: äöüß €");
    EXPECT_TRUE(mail.attachments.empty());
    EXPECT_TRUE(mail.login.empty());
    // The raw message holds only 7-bit text: the umlauts travel encoded.
    for (unsigned char c : mail.raw) ASSERT_LT(c, 0x80);
}

TEST_F(CurlMailerTest, LongUmlautSubjectComesBackWhole) {
    auto sink = startSink();
    ASSERT_TRUE(sink);
    MailMessage m = messageTo(*sink);
    m.subject.clear();
    // 27 characters times 30 make a subject of 810 characters. A MIME encoded word may hold at
    // most 75, so the subject has to be split over many words and folded lines without cutting a
    // multi-byte character.
    for (int i = 0; i < 30; ++i) m.subject += "Überwachung fehlgeschlagen ";
    CurlMailer mailer;
    ASSERT_EQ(mailer.Send(m), MailDelivered);
    auto mails = sink->messages();
    ASSERT_EQ(mails.size(), 1u);
    // The comparison includes the trailing space of the last repetition, so trimming would fail
    // too.
    EXPECT_EQ(mails[0].subject, m.subject);
}

TEST_F(CurlMailerTest, AttachmentArrivesByteIdenticalAsXml) {
    auto sink = startSink();
    ASSERT_TRUE(sink);
    MailMessage m = messageTo(*sink);
    // The line holding a single dot is the delicate part: unprotected, it would end the SMTP data
    // phase and cut the mail short.
    std::string content = "<log><entry><time>16.12.2026 09:00:00</time><source>Büro</source>"
                          "<msg>a &amp; b\r\n.\r\n</msg></entry></log>";
    // The explicit length is needed because the first byte is NUL; built from the bare literal,
    // the string would be empty. The byte 0xff is not valid UTF-8, so any text conversion of the
    // attachment would show.
    content += std::string("\0\xff\x01", 3);
    m.attachment = MailAttachment{"log.xml", "application/xml", content};
    CurlMailer mailer;
    ASSERT_EQ(mailer.Send(m), MailDelivered);

    auto mails = sink->messages();
    ASSERT_EQ(mails.size(), 1u);
    ASSERT_EQ(mails[0].attachments.size(), 1u);
    EXPECT_EQ(mails[0].attachments[0].fileName, "log.xml");
    EXPECT_EQ(mails[0].attachments[0].contentType, "application/xml");
    EXPECT_EQ(mails[0].attachments[0].content, content);
    EXPECT_EQ(mails[0].body, "Zeile eins\nZeile zwei: äöüß €");
}

TEST_F(CurlMailerTest, LogsInOnlyWhenAskedAndNeverRetriesAWrongPassword) {
    auto sink = startTlsLoginSink("alarm", "Geheim#1");
    ASSERT_TRUE(sink);
    CurlMailerOptions options;
    // Without this file the mailer would reject the sink's certificate, and no send could get as
    // far as a login.
    options.caFile = trustedCertificate().string();
    CurlMailer mailer(options);
    MailMessage m = messageTo(*sink);

    // Not asked to log in: no AUTH at all, and the server refuses the mail.
    EXPECT_NE(mailer.Send(m), MailDelivered);
    EXPECT_TRUE(sink->loginAttempts().empty());

    m.authorize = true;
    m.login = "alarm";
    m.password = "falsch";
    EXPECT_NE(mailer.Send(m), MailDelivered);
    // A client that tried a second mechanism or repeated the password after the refusal would
    // leave more than one attempt. Repeated failures can lock an account on a real server.
    ASSERT_EQ(sink->loginAttempts().size(), 1u);
    EXPECT_FALSE(sink->loginAttempts()[0].ok);
    // One connection for the send without login and one for the wrong password; a reconnecting
    // retry would make it 3.
    EXPECT_EQ(sink->connectionCount(), 2);

    m.password = "Geheim#1";
    EXPECT_EQ(mailer.Send(m), MailDelivered);
    // The sink keeps attempts across sends, so index 0 is still the wrong password and index 1 is
    // this login.
    ASSERT_EQ(sink->loginAttempts().size(), 2u);
    EXPECT_EQ(sink->loginAttempts()[1].mechanism, "LOGIN");
    auto mails = sink->messages();
    // Of the three sends only the last one got through.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].login, "alarm");
}

TEST_F(CurlMailerTest, TraceNeverShowsThePassword) {
    auto sink = startTlsLoginSink("alarm", "Geheim#1");
    ASSERT_TRUE(sink);
    std::string trace;
    CurlMailerOptions options;
    options.caFile = trustedCertificate().string();
    // Appends all trace output to one string, so the searches below do not depend on how it is cut
    // into calls. The string is captured by reference and therefore declared before the mailer.
    options.trace = [&](std::string_view line) { trace += line; };
    CurlMailer mailer(options);
    MailMessage m = messageTo(*sink);
    m.authorize = true;
    m.login = "alarm";
    m.password = "Geheim#1";
    ASSERT_EQ(mailer.Send(m), MailDelivered);

    // These two finds keep the test honest: the trace must really cover the login, from the
    // command to 235, the server's reply to a successful one. An empty trace would pass the
    // password checks below without proving anything.
    EXPECT_NE(trace.find("AUTH LOGIN"), std::string::npos) << trace;
    EXPECT_NE(trace.find("235"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("Geheim#1"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("R2VoZWltIzE="), std::string::npos) << trace;  // base64 of the password
}

TEST_F(CurlMailerTest, LineBreaksInAddressesAndSubjectCannotInjectAnything) {
    auto sink = startSink();
    ASSERT_TRUE(sink);
    CurlMailer mailer;

    MailMessage evilRecipient = messageTo(*sink);
    evilRecipient.recipient = "admin@firma.example\r\nRCPT TO:<spy@evil.example>";
    EXPECT_EQ(mailer.Send(evilRecipient), MailRefusedAddress);
    MailMessage evilSender = messageTo(*sink);
    evilSender.sender = "zorbex@firma.example\nBcc: spy@evil.example";
    EXPECT_EQ(mailer.Send(evilSender), MailRefusedAddress);
    MailMessage noRecipient = messageTo(*sink);
    noRecipient.recipient.clear();
    EXPECT_EQ(mailer.Send(noRecipient), MailRefusedAddress);
    // All three bad messages were turned away before a connection was opened, so the address check
    // must come before any network work.
    EXPECT_EQ(sink->connectionCount(), 0);

    MailMessage evilSubject = messageTo(*sink);
    // A subject is cleaned instead of refused. Each run of line breaks becomes one space: the
    // first CR LF gives "Fehler Bcc:", and the double CR LF before "falscher" also gives a single
    // space.
    evilSubject.subject = "Fehler\r\nBcc: spy@evil.example\r\n\r\nfalscher Text";
    ASSERT_EQ(mailer.Send(evilSubject), MailDelivered);
    auto mails = sink->messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].header("Subject").size(), 1u);
    EXPECT_TRUE(mails[0].header("Bcc").empty());
    EXPECT_EQ(mails[0].subject, "Fehler Bcc: spy@evil.example falscher Text");
    // The envelope counts as well as the headers: the server was asked to deliver to the one
    // intended address.
    EXPECT_EQ(mails[0].rcptTos, std::vector<std::string>{"admin@firma.example"});
}

TEST_F(CurlMailerTest, StartTlsCarriesLoginAndMailAndAnUntrustedCertificateStopsBeforeTheLogin) {
    const auto certificate = folder.path() / "cert.pem";
    const auto key = folder.path() / "key.pem";
    // The files must exist before the sink starts, as its options only carry their paths.
    ASSERT_TRUE(MakeLoopbackCertificate(certificate, key));
    SmtpSinkOptions offersTls = SmtpSinkOptions::LoginRequired("alarm", "Geheim#1");
    offersTls.tlsCertificate = certificate;
    offersTls.tlsKey = key;
    auto sink = startSink(offersTls);
    ASSERT_TRUE(sink);
    MailMessage m = messageTo(*sink);
    m.authorize = true;
    m.login = "alarm";
    m.password = "Geheim#1";

    // The system's store does not know this certificate: no login, no mail.
    CurlMailer untrusting;
    // The same sink serves both mailers, so whatever this send left behind would show in the
    // counts after the second one.
    EXPECT_NE(untrusting.Send(m), MailDelivered);
    EXPECT_TRUE(sink->loginAttempts().empty());
    EXPECT_EQ(sink->messageCount(), 0);

    CurlMailerOptions trustsIt;
    trustsIt.caFile = certificate.string();
    CurlMailer trusting(trustsIt);
    ASSERT_EQ(trusting.Send(m), MailDelivered);
    const auto logins = sink->loginAttempts();
    // Exactly one login in total also confirms that the first mailer never sent one.
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(logins[0].ok);
    EXPECT_TRUE(logins[0].overTls);
    const auto mails = sink->messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_TRUE(mails[0].overTls);
    EXPECT_EQ(mails[0].body, "Zeile eins\nZeile zwei: äöüß €");
}

// Whoever sits in the path can strip the STARTTLS offer; the login must not follow.
TEST_F(CurlMailerTest, NoLoginWithoutStartTlsAndTheReasonIsReported) {
    // This sink demands a login but gets no certificate, so it offers AUTH without STARTTLS.
    auto sink = startSink(SmtpSinkOptions::LoginRequired("alarm", "Geheim#1"));
    ASSERT_TRUE(sink);
    std::string trace;
    std::vector<std::string> reports;
    CurlMailerOptions options;
    options.trace = [&](std::string_view line) { trace += line; };
    options.report = [&](const std::string& reason) { reports.push_back(reason); };
    CurlMailer mailer(options);
    MailMessage m = messageTo(*sink);
    m.authorize = true;
    m.login = "alarm";
    m.password = "Geheim#1";

    // Failures inside the transfer come back as libcurl's own code; this one means the required
    // TLS level was not reached.
    EXPECT_EQ(mailer.Send(m), CURLE_USE_SSL_FAILED);
    EXPECT_TRUE(sink->loginAttempts().empty());
    EXPECT_EQ(sink->messageCount(), 0);
    EXPECT_EQ(trace.find("> AUTH"), std::string::npos) << trace;  // the offer "< 250-AUTH LOGIN" is fine
    const std::string reason = "Mailserver " + sink->serverName() +
                               ": bietet kein STARTTLS an; die Anmeldung wird nie unverschlüsselt gesendet";
    // Comparing the whole vector demands exactly one report, with exactly this text.
    EXPECT_EQ(reports, std::vector<std::string>{reason});
    EXPECT_NE(trace.find(reason), std::string::npos) << trace;
}

TEST_F(CurlMailerTest, AnAbandonedAttemptEndsBeforeTheTimeOut) {
    NoGreetingPort silent;
    CurlMailerOptions options;  // 60 s for the whole transaction
    const auto began = std::chrono::steady_clock::now();
    // Turns true 300 ms after the start, so the mailer has to ask repeatedly while it waits for
    // the server, not just once before connecting.
    options.abandon = [&] { return std::chrono::steady_clock::now() - began > std::chrono::milliseconds(300); };
    CurlMailer mailer(options);
    MailMessage m;
    m.sender = "zorbex@firma.example";
    m.recipient = "admin@firma.example";
    m.server = silent.serverName();
    EXPECT_EQ(mailer.Send(m), CURLE_ABORTED_BY_CALLBACK);
    // A wide margin on both sides: libcurl may ask only about once a second while idle, yet 5 s is
    // far below the 60 s limit.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
}

TEST_F(CurlMailerTest, UnreachableOrMalformedServerFailsWithoutDelay) {
    DeadPort dead;
    CurlMailer mailer;
    MailMessage m;
    m.sender = "zorbex@firma.example";
    m.recipient = "admin@firma.example";
    m.server = dead.serverName();
    EXPECT_NE(mailer.Send(m), MailDelivered);
    EXPECT_EQ(mailer.lastSystemError(), ECONNREFUSED);

    // Empty, a port above 65535, a path and a space. The mailer is the one that has just met
    // ECONNREFUSED, so the 0 expected below also shows that the earlier error is cleared.
    for (const char* bad : {"", "127.0.0.1:99999", "127.0.0.1/x", "a b"}) {
        m.server = bad;
        EXPECT_EQ(mailer.Send(m), MailBadServerName) << bad;
        EXPECT_EQ(mailer.lastSystemError(), 0) << bad;
    }
}

}  // namespace
}  // namespace plandrel
