/*
 * Checks how site icons are addressed, stored and found: which page addresses lead to an icon
 * endpoint, how the files on disk are protected and trimmed, and which icons a home page declares.
 * The endpoint is the key for the rest, since SiteIconCache::file(), store() and noteFetched()
 * take it, while fetched() starts from a page address. A cache object remembers hits and misses in
 * memory, so the order of storing and fetching decides what the tests see.
 * SiteIconDownload::declaredIcons() is tested apart from the cache, on page text alone.
 */
#include "browserdata/SiteIconCache.h"

#include "browserdata/SiteIconDownload.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>

#include <sys/stat.h>
#include <utime.h>

namespace {

// Gives the permission bits with the set-id and sticky bits, without the file type. lstat looks at
// the path itself, so a link would report its own mode and not its target's.
mode_t modeOf(const QString& path)
{
    struct stat status {};
    lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

QByteArray pngBytes(QColor color)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

class SiteIconCacheTest : public TestEnvironment {};

} // namespace

TEST_F(SiteIconCacheTest, OnlyHttpsPagesOfPublicHostNamesHaveAnIconEndpoint)
{
    struct Case {
        const char* address;
        const char* endpoint;
    };
    // In the accepted rows the path, query and fragment give way to /favicon.ico, the host becomes
    // lower case and the default port 443 is dropped. The refused rows cover another scheme, a
    // user name, another port, numeric addresses, single-label and reserved names, and malformed
    // labels, including a last label with a digit or of one letter.
    const QList<Case> cases{
        {"https://mail.google.com/mail/u/0/#inbox", "https://mail.google.com/favicon.ico"},
        {"https://News.Example.co.jp:443/a?b=c", "https://news.example.co.jp/favicon.ico"},
        {"HTTPS://x-1.dev/", "https://x-1.dev/favicon.ico"},
        {"http://news.ycombinator.com/", nullptr},
        {"https://user@news.ycombinator.com/", nullptr},
        {"https://news.ycombinator.com:8443/", nullptr},
        {"https://93.184.216.34/", nullptr},
        {"https://[2001:db8::1]/", nullptr},
        {"https://intranet/", nullptr},
        {"https://printer.local/", nullptr},
        {"https://web.test/", nullptr},
        {"https://hidden.onion/", nullptr},
        {"https://site.example/", nullptr},
        {"https://under_score.com/", nullptr},
        {"https://-lead.com/", nullptr},
        {"https://trail-.com/", nullptr},
        {"https://a..com/", nullptr},
        {"https://site.c0m/", nullptr},
        {"https://site.c/", nullptr},
        {"mailto:someone@mail.com", nullptr},
        {"not an address", nullptr},
    };
    // A null endpoint in the table turns into a null QString, which equals the one used when no
    // endpoint is given.
    for (const Case& test : cases) {
        const std::optional<QUrl> endpoint = SiteIconCache::endpoint(test.address);
        EXPECT_EQ(endpoint ? endpoint->toString() : QString(), QString::fromUtf8(test.endpoint)) << test.address;
    }
    // The expected name is written out in full because files are found again by it: deriving it
    // differently would leave icons already on disk unreachable. The page's path /a/b plays no
    // part, as the endpoint has dropped it.
    EXPECT_EQ(SiteIconCache::file(*SiteIconCache::endpoint("https://github.com/a/b")),
              SiteIconCache::folder() + "/87ab12fa0eb341a2c5350114f91e1896569c2eadbba9da5a6ed193c0972eaa11");
    EXPECT_EQ(SiteIconCache::folder(), folders().caches + "/Pavrelle/SiteIcons");
}

TEST_F(SiteIconCacheTest, AStoredIconIsPrivateReadOncePerSiteAndAMissingOneIsRemembered)
{
    const QUrl endpoint = *SiteIconCache::endpoint("https://news.example.com/");
    SiteIconCache::store(pngBytes(Qt::blue), endpoint);
    // The test makes no folder beforehand, so both modes are the work of store(): the owner alone
    // may enter the folder and read or write the file.
    EXPECT_EQ(modeOf(SiteIconCache::folder()), 0700u);
    EXPECT_EQ(modeOf(SiteIconCache::file(endpoint)), 0600u);
    EXPECT_EQ(QDir(SiteIconCache::folder()).entryList(QDir::Files), QStringList{QFileInfo(SiteIconCache::file(endpoint)).fileName()})
        << "no temporary file is left";

    // The first fetch has to come before the file is removed, since it brings the icon into
    // memory. The second asks for a different page of the same host and gets the same icon.
    SiteIconCache cache;
    ASSERT_TRUE(cache.fetched("https://news.example.com/today"));
    QFile::remove(SiteIconCache::file(endpoint));
    EXPECT_TRUE(cache.fetched("https://news.example.com/other")) << "served from memory once read";
    EXPECT_FALSE(cache.fetched("http://news.example.com/")) << "a plain http page has no endpoint";

    // The miss comes first on purpose: it is remembered for the endpoint, so a file stored
    // afterwards changes nothing for this cache object. Calling noteFetched() with an image
    // replaces the remembered miss.
    const QUrl missing = *SiteIconCache::endpoint("https://mail.example.com/");
    EXPECT_FALSE(cache.fetched("https://mail.example.com/"));
    SiteIconCache::store(pngBytes(Qt::red), missing);
    EXPECT_FALSE(cache.fetched("https://mail.example.com/")) << "a missing file is not looked for again";
    cache.noteFetched(missing, QImage(16, 16, QImage::Format_ARGB32));
    EXPECT_TRUE(cache.fetched("https://mail.example.com/"));

    // Bytes that are not an icon are no icon.
    const QUrl broken = *SiteIconCache::endpoint("https://broken.example.com/");
    SiteIconCache::store("<html>", broken);
    EXPECT_FALSE(cache.fetched("https://broken.example.com/"));
}

TEST_F(SiteIconCacheTest, AnOpenOrLinkedCacheFolderIsNeverWrittenInto)
{
    const QUrl endpoint = *SiteIconCache::endpoint("https://news.example.com/");
    // The parent must exist before a link can be made at the cache folder's own path.
    QDir().mkpath(folders().caches + "/Pavrelle");
    const QString elsewhere = folders().home + "/elsewhere";
    QDir().mkpath(elsewhere);
    ASSERT_TRUE(QFile::link(elsewhere, SiteIconCache::folder()));
    SiteIconCache::store(pngBytes(Qt::blue), endpoint);
    // The link's target stays empty, so store() did not follow the link.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST_F(SiteIconCacheTest, TheNewestFilesAreKept)
{
    QDir().mkpath(SiteIconCache::folder());
    // Names are padded to three digits and modification times rise by one second with the index,
    // so sorting by name also sorts by age. The time is set after the file is closed, because
    // creating or writing it would set the current time.
    const auto fill = [&](int count) {
        for (int index = 0; index < count; ++index) {
            const QString path = SiteIconCache::folder() + QStringLiteral("/%1").arg(index, 3, 10, QLatin1Char('0'));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.close();
            const struct utimbuf times {1'700'000'000 + index, 1'700'000'000 + index};
            utime(QFile::encodeName(path).constData(), &times);
        }
    };
    // A folder holding exactly the limit loses nothing.
    fill(SiteIconCache::fileLimit);
    SiteIconCache::trim();
    EXPECT_EQ(QDir(SiteIconCache::folder()).entryList(QDir::Files).size(), SiteIconCache::fileLimit);
    // The names 000 to 255 are reused and 256 to 299 are new, which makes 300 files. Trimming to
    // the limit of 256 removes 300 - 256 = 44 of them, 000 to 043, so 044 is the oldest left.
    fill(300);
    SiteIconCache::trim();
    const QStringList kept = QDir(SiteIconCache::folder()).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(kept.size(), SiteIconCache::fileLimit);
    EXPECT_EQ(kept.front(), "044") << "the 44 oldest went";
}

TEST_F(SiteIconCacheTest, TheHomePageDeclaresItsIconsOnItsOwnSiteOnly)
{
    const QUrl home("https://www.example.com/");
    // Mixes links that count with links that must not: another host, plain http, a stylesheet,
    // /favicon.ico itself, an address with a query, a tag with two rel attributes, and links
    // inside a script, a style or a comment. Tag and attribute names in capitals, single quotes
    // and missing quotes are accepted, and </script > with a space still ends its script.
    const QString page = QStringLiteral(
        "<html><head><title>x</title>\n"
        "<link rel=\"icon\" href=\"https://cdn.other.com/icon.png\">\n"
        "<LINK REL='shortcut icon' href=/static/a.png>\n"
        "<link href=\"/static/touch.png\" rel=\"apple-touch-icon\" sizes=\"180x180\">\n"
        "<link rel=\"stylesheet\" href=\"/style.css\">\n"
        "<link rel=\"icon\" href=\"/favicon.ico\"><link rel=icon href=\"/q.png?v=2\">\n"
        "<link rel=\"icon\" rel=\"preload\" href=\"/twice.png\">\n"
        "<link rel=\"icon\" href=\"http://www.example.com/plain.png\">\n"
        "<link rel=\"icon\" href=\"/static/a.png\">\n"
        "<script>var s = '<link rel=\"icon\" href=\"/script.png\">';</script >\n"
        "<style>/* <link rel=icon href=/style.png> */</style>\n"
        "<!-- <link rel=\"icon\" href=\"/commented.png\"> -->\n"
        "<link rel=\"icon\" href=\"/third.png\">\n"
        "</head><body><link rel=\"icon\" href=\"/body.png\"></body></html>");
    // Addresses are resolved against the home page and come in page order. /static/a.png is
    // declared twice and given once.
    EXPECT_EQ(SiteIconDownload::declaredIcons(page, home),
              QList<QUrl>({QUrl("https://www.example.com/static/a.png"), QUrl("https://www.example.com/static/touch.png"),
                           QUrl("https://www.example.com/third.png")}));

    // Unclosed comments and scripts hide nothing after them, and long pages are read in part.
    EXPECT_EQ(SiteIconDownload::declaredIcons("<script><!--<link rel=icon href=/a.png>", home),
              QList<QUrl>({QUrl("https://www.example.com/a.png")}));
    // As many spaces as the limit has bytes follow the first link, so the second one starts past
    // the part that is read.
    QString longPage = QStringLiteral("<link rel=icon href=/first.png>");
    longPage += QString(SiteIconDownload::pageByteLimit, u' ') + QStringLiteral("<link rel=icon href=/late.png>");
    EXPECT_EQ(SiteIconDownload::declaredIcons(longPage, home), QList<QUrl>({QUrl("https://www.example.com/first.png")}));
    // None of these 30,000 openings is ever closed. A parser that searched on to the end of the
    // text for each one would do work growing with the square of their number.
    QString manyOpenings;
    for (int index = 0; index < 10000; ++index)
        manyOpenings += QStringLiteral("<script <!-- <style ");
    EXPECT_TRUE(SiteIconDownload::declaredIcons(manyOpenings, home).isEmpty());
}
