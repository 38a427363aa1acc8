/*
 * Tests finding a page's icon in a Chromium profile's Favicons database and turning the stored
 * bytes into an image. Each lookup test copies the fixture databases into profiles below the
 * test's own configuration folder, changes them with SQL or raw writes where needed, and calls
 * BrowserInfoProvider::lookup(). That call prefers the page's own icon and falls back to one of
 * the same origin, going through the profiles in turn unless one is given. The last test calls
 * faviconImage() directly with small hand-made and encoded pictures to pin its type, byte and
 * pixel limits.
 */
#include "browserdata/BrowserInfoProvider.h"

#include "browserdata/BrowserDatabaseSnapshots.h"
#include "browserdata/FixtureProfile.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QPainter>

#include <zlib.h>

namespace {

const QString chromium = QStringLiteral("chromium");
// The fixture pages' icon.
const QRgb blue = qRgb(0x33, 0x66, 0xcc);
// A one-pixel GIF (Qt writes none).
const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00"
                     ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                     43);

// Encodes in memory, so a picture can go straight into a database row or to the decoder without a
// file.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

QImage filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// An ICO with a 16-pixel red picture first and a 48-pixel green one after it.
QByteArray twoSizeIcon()
{
    const QByteArray first = encoded(filled(16, 16, Qt::red), "png");
    const QByteArray second = encoded(filled(48, 48, Qt::green), "png");
    QByteArray icon;
    QDataStream out(&icon, QIODevice::WriteOnly);
    // ICO numbers are little-endian, while QDataStream writes big-endian unless told otherwise.
    out.setByteOrder(QDataStream::LittleEndian);
    // The header is reserved 0, type 1 for an icon, and the number of pictures.
    out << quint16(0) << quint16(1) << quint16(2);
    // Pictures start after the 6-byte header and two 16-byte directory entries, so the first lies
    // at 6 + 32 = 38 and the second at 38 plus the first one's length.
    quint32 offset = 6 + 2 * 16;
    // Each entry takes 16 bytes: width, height, colour count and a reserved byte, then planes and
    // bits per pixel, then the picture's length and its offset.
    for (const auto& [size, bytes] : {std::pair{16, first}, std::pair{48, second}}) {
        out << quint8(size) << quint8(size) << quint8(0) << quint8(0) << quint16(1) << quint16(32)
            << quint32(bytes.size()) << offset;
        offset += quint32(bytes.size());
    }
    return icon + first + second;
}

// A PNG whose header claims a picture of this size, with no picture after it.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    // The 13 bytes of IHDR data: width and height in the big-endian order PNG needs, which is
    // QDataStream's default, then depth 8, colour type 6 (RGB with alpha) and three zero method
    // bytes.
    out << width << height << quint8(8) << quint8(6) << quint8(0) << quint8(0) << quint8(0);
    const QByteArray chunk = "IHDR" + header;
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // Append continues after the eight signature bytes instead of writing over them.
    QDataStream file(&png, QIODevice::Append);
    // The length counts the 13 data bytes alone, while the checksum below also covers the four
    // letters of the chunk type. With both correct, the header is well formed and the claimed size
    // is what stands out.
    file << quint32(header.size());
    // Written raw, because streaming a QByteArray would put its length in front of it.
    file.writeRawData(chunk.constData(), int(chunk.size()));
    file << quint32(crc32(0, reinterpret_cast<const Bytef*>(chunk.constData()), uInt(chunk.size())));
    return png;
}

class SiteIconLookupTest : public TestEnvironment {
protected:
    // Snapshots are cleared through a static call and belong to no fixture object, so they are
    // dropped before and after each test to keep one test's databases out of the next.
    SiteIconLookupTest() { BrowserDatabase::Snapshots::removeAll(); }
    ~SiteIconLookupTest() override { BrowserDatabase::Snapshots::removeAll(); }

    // The same name is passed to lookup() as the browser, which is how the lookup arrives at the
    // profiles made here.
    QString root() const { return folders().configuration + '/' + chromium; }
    QString profile(const QString& name) { return FixtureProfile::copyInto(root() + '/' + name); }
    // Maps another page of the fixture's host to a picture of the test's own.
    void mapIcon(const QString& profile, const QString& page, const QByteArray& bytes, qint64 updated)
    {
        // All three rows use icon id 9, so a profile is meant to take one such picture. The bitmap
        // row says 16 by 16 whatever the bytes hold, and the hex literal carries arbitrary bytes
        // through SQL text. A failed assertion leaves this helper but does not stop the calling
        // test.
        ASSERT_EQ(FixtureProfile::execute(profile + "/Favicons",
                                          QStringLiteral("INSERT INTO favicons (id, url, icon_type) VALUES (9, '%1', 1);"
                                                         "INSERT INTO icon_mapping (page_url, icon_id) VALUES ('%1', 9);"
                                                         "INSERT INTO favicon_bitmaps (icon_id, last_updated, image_data, "
                                                         "width, height) VALUES (9, %2, x'%3', 16, 16)")
                                              .arg(page)
                                              .arg(updated)
                                              .arg(QString::fromLatin1(bytes.toHex()))),
                  0);
    }
};

} // namespace

TEST_F(SiteIconLookupTest, APageFindsItsWidestIconElseTheNewestOfItsOrigin)
{
    profile("Default");
    const auto iconOf = [](const QString& address) { return BrowserInfoProvider::lookup(address, chromium); };

    const std::optional<QImage> page = iconOf("http://127.0.0.1:8765/page1.html#section");
    ASSERT_TRUE(page) << "found without its fragment";
    EXPECT_EQ(page->size(), QSize(32, 32)) << "the widest bitmap";
    EXPECT_EQ(page->pixel(16, 16), blue);

    const std::optional<QImage> plain = iconOf("http://127.0.0.1:8765/plain.html");
    ASSERT_TRUE(plain);
    EXPECT_EQ(qRed(plain->pixel(16, 16)), 255) << "its own red icon, not the blue one of the other pages";

    // The page has no mapping of its own, so the answer comes from the other pages with the same
    // scheme, host and port.
    const std::optional<QImage> other = iconOf("http://127.0.0.1:8765/never-seen.html?q=1");
    ASSERT_TRUE(other) << "another page of the origin";
    EXPECT_EQ(other->pixel(16, 16), blue) << "the most recently updated bitmap of the origin";

    // The first three addresses each differ from the fixture's origin in one part: port, scheme,
    // then host. The others have no web host to look up.
    for (const QString address : {"http://127.0.0.1:8766/page1.html", "https://127.0.0.1:8765/page1.html",
                                  "http://127.0.0.2:8765/page1.html", "mailto:someone@example.com",
                                  "file:///page1.html", "http:///page1.html", "not an address"})
        EXPECT_FALSE(iconOf(address)) << address.toStdString();
}

TEST_F(SiteIconLookupTest, AGivenProfileIsTheOnlyOneReadAndUndecodableBytesMoveOnToTheNextProfile)
{
    const QString first = profile("Default");
    const QString second = profile("Profile 1");
    const QString empty = root() + "/Profile 2";
    QDir().mkpath(empty);
    // Default holds an icon for this page, so getting none shows that a given profile is not
    // supplemented by the others.
    EXPECT_FALSE(BrowserInfoProvider::lookup("http://127.0.0.1:8765/page1.html", chromium, empty));
    // With no single profile given, the list is tried in order: the empty folder has nothing and
    // the second profile answers.
    EXPECT_TRUE(BrowserInfoProvider::lookup("http://127.0.0.1:8765/page1.html", chromium, std::nullopt,
                                            QStringList{empty, second}));

    // The first profile's bitmap for the page is an SVG: no icon type, so the next profile answers,
    // and the first profile's own same-origin icons are not tried.
    FixtureProfile::execute(first + "/Favicons", "DELETE FROM icon_mapping WHERE page_url LIKE '%page2%'");
    // The copied mappings of page2 are gone by now, so the SVG is the one bitmap mapped to this
    // page in the first profile.
    mapIcon(first, "http://127.0.0.1:8765/page2.html",
            "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'/>", 13441953759400000);
    // Leaves the red icon of plain.html as the second profile's sole mapping. The first profile
    // still has blue icons of the same origin, so a red result can have come from the second
    // profile alone.
    FixtureProfile::execute(second + "/Favicons", "DELETE FROM icon_mapping WHERE page_url NOT LIKE '%plain%'");
    const std::optional<QImage> icon = BrowserInfoProvider::lookup("http://127.0.0.1:8765/page2.html", chromium);
    ASSERT_TRUE(icon);
    EXPECT_EQ(qRed(icon->pixel(16, 16)), 255) << "the second profile's same-origin icon";
}

TEST_F(SiteIconLookupTest, AnImageBombInTheDatabaseIsNeverDecoded)
{
    const QString first = profile("Default");
    FixtureProfile::execute(first + "/Favicons", "DELETE FROM icon_mapping WHERE page_url LIKE '%page3%'");
    // Small in bytes, huge in pixels.
    mapIcon(first, "http://127.0.0.1:8765/page3.html", encoded(filled(3000, 3000, Qt::black), "png"), 1);
    // The row claims 16 by 16 while the picture has 3000 x 3000 = 9,000,000 pixels, so the refusal
    // has to rest on the bytes and not on the width and height columns. Naming the profile keeps
    // other profiles from answering.
    EXPECT_FALSE(BrowserInfoProvider::lookup("http://127.0.0.1:8765/page3.html", chromium, first));
}

TEST_F(SiteIconLookupTest, ACorruptOrForeignIconDatabaseGivesNoIconAndNoCrash)
{
    const QString first = profile("Default");
    QFile file(first + "/Favicons");
    // ReadWrite keeps the rest of the file in place; opening it with WriteOnly alone would empty
    // it.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // An SQLite file begins with a 100-byte header. Writing after it leaves the file recognisable
    // as a database but ruins the first page, where the schema is kept, so this case differs from
    // the second profile, which is no database at all.
    file.seek(100);
    file.write(QByteArray(4096, '\x5a'));
    file.close();
    const QString second = root() + "/Profile 1";
    QDir().mkpath(second);
    QFile foreign(second + "/Favicons");
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("<html>not a database</html>");
    foreign.close();

    EXPECT_FALSE(BrowserInfoProvider::lookup("http://127.0.0.1:8765/page1.html", chromium));
    const QStringList lines = log().messages("favicon");
    // Without this check the loop below would pass on an empty log.
    EXPECT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("sqlite read failed: ")) << line.toStdString();
}

TEST_F(SiteIconLookupTest, OnlyIconTypesWithinTheirLimitsAreDecodedToAtMost128Pixels)
{
    const QByteArray png = encoded(filled(256, 256, Qt::blue), "png");
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QSize> size;
    };
    // Zero bytes after the end of the PNG bring it to exactly the limit without changing the
    // picture. One more byte, used in the next case, takes it over.
    QByteArray exactLimit = png;
    exactLimit.append(QByteArray(BrowserInfoProvider::faviconByteLimit - png.size(), '\0'));
    // A case without a size expects no image. Larger pictures shrink until their longer side is
    // 128: 256 by 64 is halved to 128 by 32, and smaller ones are not enlarged. The 2100 by 2100
    // picture is complete and correctly encoded, but its 4,410,000 pixels are past the cap.
    const QList<Case> cases{
        {"a large PNG is made small", png, QSize(128, 128)},
        {"a wide PNG keeps its shape", encoded(filled(256, 64, Qt::blue), "png"), QSize(128, 32)},
        {"a small PNG stays", encoded(filled(16, 16, Qt::blue), "png"), QSize(16, 16)},
        {"JPEG", encoded(filled(32, 32, Qt::blue), "jpeg"), QSize(32, 32)},
        {"GIF", gif, QSize(1, 1)},
        {"WebP", encoded(filled(20, 20, Qt::blue), "webp"), QSize(20, 20)},
        {"ICO gives its first picture", twoSizeIcon(), QSize(16, 16)},
        {"exactly the byte limit", exactLimit, QSize(128, 128)},
        {"one byte past the limit", exactLimit + '\0', std::nullopt},
        {"BMP is no icon type", encoded(filled(16, 16, Qt::blue), "bmp"), std::nullopt},
        {"TIFF is no icon type", encoded(filled(16, 16, Qt::blue), "tiff"), std::nullopt},
        {"SVG", "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'/>", std::nullopt},
        {"nothing", QByteArray(), std::nullopt},
        {"a header claiming a huge picture", pngClaiming(100000, 100000), std::nullopt},
        {"a real picture past the pixel cap", encoded(filled(2100, 2100, Qt::blue), "png"), std::nullopt},
    };
    for (const Case& test : cases) {
        const std::optional<QImage> image = BrowserInfoProvider::faviconImage(test.bytes);
        EXPECT_EQ(image ? std::optional<QSize>(image->size()) : std::nullopt, test.size) << test.name;
    }
    // The 48-pixel picture is green, so red at the centre confirms which of the two was decoded.
    EXPECT_EQ(qRed(BrowserInfoProvider::faviconImage(twoSizeIcon())->pixel(8, 8)), 255);
}
