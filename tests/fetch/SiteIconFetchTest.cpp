#include "browserdata/BrowserInfoProvider.h"
#include "browserdata/SiteIconDownload.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>

namespace {

using SiteIconDownload::Session;

// The server's start (the interpreter, its modules and the keys) took most of half a minute
// on a loaded machine; it is awaited as long as a loaded machine may need.
constexpr int serverStartMilliseconds = 120000;
constexpr qint64 givenUpWithin = 12000;
// How long the server may take to see a request the test made.
constexpr int requestSeenMilliseconds = 30000;

// The test's HTTPS server, with a certificate authority of its own that only the test trusts.
class SiteIconFetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.setProgram(QStringLiteral("python3"));
        server.setArguments({QStringLiteral(PAVRELLE_ICON_SERVER), folder.path()});
        server.start();
        ASSERT_TRUE(server.waitForStarted());
        const std::optional<QString> portLine = waitForLine(QDeadlineTimer(serverStartMilliseconds));
        ASSERT_TRUE(portLine) << server.readAllStandardError().toStdString();
        port = portLine->toInt();
        ASSERT_GT(port, 0);
        for (const QString site : {"found", "declared", "other", "redirect", "plaintype", "exact", "oversize",
                                   "unannounced", "bomb", "longpage", "slow", "trickle"})
            session.connectTo.append(QStringLiteral("%1.pavrelle-test.com:443:127.0.0.1:%2").arg(site).arg(port));
        session.certificateAuthorities = folder.path() + "/ca.pem";
    }
    void TearDown() override
    {
        server.closeWriteChannel();
        if (!server.waitForFinished(5000))
            server.kill();
        server.waitForFinished();
    }

    static QUrl endpoint(const QString& site) { return QUrl("https://" + site + ".pavrelle-test.com/favicon.ico"); }
    // The requests the server has seen, as "site path cookie=...", each noted before its answer.
    QStringList requests()
    {
        QFile log(folder.filePath("requests.log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // The server's next line of output, once it is whole; absent when none came in time.
    std::optional<QString> waitForLine(const QDeadlineTimer& deadline)
    {
        while (!server.canReadLine()) {
            if (deadline.hasExpired() || !server.waitForReadyRead(int(deadline.remainingTime())))
                return std::nullopt;
        }
        return QString::fromUtf8(server.readLine()).trimmed();
    }
    // Waits until the server prints that it has seen the request.
    bool waitForRequest(const QString& request)
    {
        const QDeadlineTimer deadline(requestSeenMilliseconds);
        for (std::optional<QString> line = waitForLine(deadline); line; line = waitForLine(deadline)) {
            if (*line == request)
                return true;
        }
        return false;
    }

    QTemporaryDir folder;
    QProcess server;
    int port = 0;
    Session session;
};

} // namespace

TEST_F(SiteIconFetchTest, TheSitesFaviconIsFetchedOverHttpsFromAnAuthorityTheSessionTrusts)
{
    const std::optional<QByteArray> icon = SiteIconDownload::downloadFavicon(endpoint("found"), session);
    ASSERT_TRUE(icon);
    EXPECT_EQ(BrowserInfoProvider::faviconImage(*icon)->size(), QSize(16, 16));
    EXPECT_EQ(requests(), QStringList({"found /favicon.ico cookie="}));

    Session untrusting = session;
    untrusting.certificateAuthorities.clear();
    EXPECT_FALSE(SiteIconDownload::downloadFavicon(endpoint("found"), untrusting)) << "a certificate nobody vouches for";
}

TEST_F(SiteIconFetchTest, WithoutAFaviconThePagesFirstTwoUsableDeclaredIconsAreTriedAndNoCookieIsSent)
{
    const std::optional<QByteArray> icon = SiteIconDownload::downloadFavicon(endpoint("declared"), session);
    ASSERT_TRUE(icon);
    EXPECT_EQ(BrowserInfoProvider::faviconImage(*icon)->pixel(8, 8), qRgb(0, 255, 0)) << "the touch icon";
    EXPECT_EQ(requests(), QStringList({"declared /favicon.ico cookie=", "declared / cookie=",
                                       "declared /missing.png cookie=", "declared /touch.png cookie="}))
        << "the other host's icon and the commented one are never asked for, and the page's cookie is never sent back";
}

TEST_F(SiteIconFetchTest, RedirectsAreAnswersNeverFollowed)
{
    EXPECT_FALSE(SiteIconDownload::downloadFavicon(endpoint("redirect"), session));
    EXPECT_EQ(requests(), QStringList({"redirect /favicon.ico cookie=", "redirect / cookie="}));
    EXPECT_FALSE(SiteIconDownload::download(QUrl("http://found.pavrelle-test.com/favicon.ico"), session, false))
        << "plain http is never spoken";
}

TEST_F(SiteIconFetchTest, BodiesAreBoundedAndOnlyIconsThatDecodeSafelyAreTaken)
{
    EXPECT_EQ(SiteIconDownload::download(endpoint("exact"), session, false)->size(), BrowserInfoProvider::faviconByteLimit);
    EXPECT_FALSE(SiteIconDownload::download(endpoint("oversize"), session, false)) << "announced too long";
    EXPECT_FALSE(SiteIconDownload::download(endpoint("unannounced"), session, false)) << "found too long while read";
    EXPECT_FALSE(SiteIconDownload::downloadFavicon(endpoint("bomb"), session)) << "an image bomb";
    const std::optional<QByteArray> page =
        SiteIconDownload::download(QUrl("https://longpage.pavrelle-test.com/"), session, true);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->size(), SiteIconDownload::pageByteLimit) << "a long page is cut";
    EXPECT_FALSE(SiteIconDownload::download(QUrl("https://plaintype.pavrelle-test.com/"), session, true))
        << "a page that is not HTML";
}

TEST_F(SiteIconFetchTest, ASilentOrSlowServerIsGivenUpAtItsTimeLimits)
{
    for (const auto& [site, limit] : {std::pair{"slow", SiteIconDownload::requestTimeoutSeconds},
                                      std::pair{"trickle", SiteIconDownload::resourceTimeoutSeconds}}) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(SiteIconDownload::download(endpoint(site), session, false)) << site;
        // The server would keep the transfer going for 17 seconds or more.
        EXPECT_GE(timer.elapsed(), (limit - 1) * 1000) << site;
        EXPECT_LT(timer.elapsed(), givenUpWithin) << site;
    }
}

TEST_F(SiteIconFetchTest, CancellingASessionEndsItsRunningTransferAtOnceAndEveryLaterOne)
{
    // The server answers the icon's first bytes and then nothing, for longer than every time
    // limit; the program cancels at its end, while it waits for the thread of such a transfer.
    const Session copy = session;
    std::future<std::optional<QByteArray>> icon =
        std::async(std::launch::async, [copy] { return SiteIconDownload::downloadFavicon(endpoint("slow"), copy); });
    ASSERT_TRUE(waitForRequest("slow /favicon.ico cookie="));
    session.cancellation->cancel();
    // Sooner than any time limit of the transfer could end it.
    ASSERT_EQ(icon.wait_for(std::chrono::seconds(SiteIconDownload::requestTimeoutSeconds)), std::future_status::ready);
    EXPECT_FALSE(icon.get());
    EXPECT_FALSE(SiteIconDownload::downloadFavicon(endpoint("found"), session));
    EXPECT_EQ(requests(), QStringList({"slow /favicon.ico cookie="}))
        << "neither the home page nor a later site is asked once cancelled";
}
