// The parts of the update check below its window: comparing the two descriptions,
// fetching over HTTP from a real server on loopback, the addresses.

#include <QImage>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "config_app/update_check/update_description.h"
#include "config_app/update_check/update_endpoints.h"
#include "config_app/update_check/update_request.h"
#include "loopback_http_server.h"

namespace plandrel {
namespace {

std::string Description(const std::string& version) {
    return "<?xml version=\"1.0\"?><plandrel_update><appversion>" + version + "</appversion></plandrel_update>";
}

// Versions are compared character by character, not as numbers: "1.10" sorts before "1.9" because
// '1' is less than '9' at the third character. So a remote 1.10 is not newer than a local 1.9,
// while a remote 1.9 is newer than a local 1.10. Well-formed XML without a version counts as not
// newer; text that is no XML has its own verdict.
TEST(CompareUpdateDescriptions, VersionsCompareAsText) {
    using V = UpdateComparison::Verdict;
    struct Case {
        const char* local;
        std::string remoteText;
        V verdict;
    };
    QTemporaryDir dir;
    const std::filesystem::path localFile = dir.filePath(QStringLiteral("plandrel_update.xml")).toStdString();
    for (const Case& c : {Case{"1.0.0", Description("1.0.1"), V::Newer}, Case{"1.0.0", Description("1.0.0"), V::NotNewer},
                          Case{"1.9", Description("1.10"), V::NotNewer}, Case{"1.10", Description("1.9"), V::Newer},
                          Case{"2.0", Description("1.99"), V::NotNewer},
                          Case{"1.0", "<plandrel_update/>", V::NotNewer},
                          Case{"1.0", "<html><body>Moved</body></html>", V::NotNewer},
                          Case{"1.0", "Service Unavailable", V::RemoteNotXml}, Case{"1.0", "", V::RemoteNotXml}}) {
        // The temporary stream replaces the old content and closes at the end of the statement, so
        // the file is complete before the comparison reads it.
        std::ofstream(localFile) << Description(c.local);
        const UpdateComparison result = CompareUpdateDescriptions(c.remoteText, localFile);
        EXPECT_EQ(result.verdict, c.verdict) << c.local << " against " << c.remoteText;
        // The local version is reported even when the remote text could not be parsed.
        EXPECT_EQ(result.localVersion, c.local);
    }
}

TEST(CompareUpdateDescriptions, BrokenLocalCopyGivesTheParsersReason) {
    QTemporaryDir dir;
    const std::filesystem::path localFile = dir.filePath(QStringLiteral("plandrel_update.xml")).toStdString();
    // The local file does not exist yet, so this half has to run before the one that writes it.
    // The remote text is valid, which leaves the local side as the cause.
    UpdateComparison result = CompareUpdateDescriptions(Description("9.9"), localFile);
    EXPECT_EQ(result.verdict, UpdateComparison::Verdict::LocalFileBroken);
    EXPECT_NE(result.localError.find("No such file or directory"), std::string::npos) << result.localError;

    // The appversion element is not closed, so the file opens but does not parse. The wording is
    // the parser's own, and the test asks just for some text.
    std::ofstream(localFile) << "<plandrel_update><appversion>1.0</plandrel_update>";
    result = CompareUpdateDescriptions(Description("9.9"), localFile);
    EXPECT_EQ(result.verdict, UpdateComparison::Verdict::LocalFileBroken);
    EXPECT_FALSE(result.localError.empty());
}

TEST(UpdateEndpoints, PathsGoBelowTheConfiguredAddresses) {
    for (const char* base : {"http://updates.test", "http://updates.test/", "http://updates.test/plandrel/"}) {
        const UpdateEndpoints endpoints{QUrl(QString::fromLatin1(base)), QUrl(QString::fromLatin1(base))};
        const QString prefix = QString::fromLatin1(base).endsWith(QLatin1String("plandrel/"))
                                   ? QStringLiteral("http://updates.test/plandrel")
                                   : QStringLiteral("http://updates.test");
        EXPECT_EQ(endpoints.descriptionAddress().toString(), prefix + QStringLiteral("/update/plandrel_update.xml"));
        EXPECT_EQ(endpoints.downloadPage().toString(), prefix + QStringLiteral("/download.htm#plandrel"));
    }
}

class UpdateRequestTest : public ::testing::Test {
protected:
    // Sends the request and runs the event loop until the reply has finished, then turns it into
    // bytes or an error. The reply is deleted on return, after its content has been read into the
    // result.
    Result<std::string> fetch(const QUrl& address, int timeoutMs = kUpdateRequestTimeoutMs) {
        std::unique_ptr<QNetworkReply> reply(RequestUpdateDescription(network, address, timeoutMs));
        // The spy is set up before the event loop runs, so it cannot miss the signal. Its 10 s
        // bound the test; timeoutMs is what ends the request itself.
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        EXPECT_TRUE(finished.wait(10000));
        return ReadUpdateReply(*reply);
    }
    QNetworkAccessManager network;
};

TEST_F(UpdateRequestTest, FetchesTheDescriptionFromTheServer) {
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.running());
    server.serve(QStringLiteral("update/plandrel_update.xml"), QByteArray::fromStdString(Description("2.0")));
    const UpdateEndpoints endpoints{server.address(), server.address()};
    const Result<std::string> fetched = fetch(endpoints.descriptionAddress());
    EXPECT_TRUE(fetched.error().empty()) << fetched.error();
    EXPECT_EQ(fetched.value(), Description("2.0"));
}

TEST_F(UpdateRequestTest, TransferFailuresComeWithAReason) {
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.running());
    // Nothing was put into the served folder, so the server answers with 404. The second address
    // stays empty because it belongs to the download page.
    const Result<std::string> missing = fetch(UpdateEndpoints{server.address(), {}}.descriptionAddress());
    EXPECT_FALSE(missing.error().empty());
    EXPECT_FALSE(missing.ok()) << "a failed transfer hands out no bytes at all";

    // Here the connection itself is refused, unlike the 404 above, and this too has to yield a
    // reason.
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1/update/plandrel_update.xml").arg(test::ClosedLoopbackPort()));
    EXPECT_FALSE(fetch(closed).error().empty());
}

TEST_F(UpdateRequestTest, SilentServerEndsAtTheTimeOut) {
    QTcpServer silent;  // accepts the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QUrl address(QStringLiteral("http://127.0.0.1:%1/update/plandrel_update.xml").arg(silent.serverPort()));
    // 300 ms is far below the 10 s that fetch waits, so the request's own time-out has to finish
    // the reply.
    const Result<std::string> fetched = fetch(address, 300);
    EXPECT_FALSE(fetched.error().empty());
}

TEST(UpdateAnimation, OurGifIsAnAnimation) {
    QMovie movie(QStringLiteral(PLANDREL_SOURCE_DIR "/resources/update.gif"));
    ASSERT_TRUE(movie.isValid());
    EXPECT_EQ(movie.frameCount(), 8);
    ASSERT_TRUE(movie.jumpToFrame(0));
    // currentImage returns the image by value, so first still holds frame 0 after the jump to
    // frame 1.
    const QImage first = movie.currentImage();
    ASSERT_TRUE(movie.jumpToFrame(1));
    EXPECT_NE(first, movie.currentImage());
    EXPECT_EQ(first.size(), QSize(32, 32));
}

}  // namespace
}  // namespace plandrel
