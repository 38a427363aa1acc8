/*
 * Tests the readers that turn raw X property bytes into numbers, texts, window classes, frame
 * rectangles and icon hints. Property contents are set by other programs, so much of the input
 * here is short, badly encoded or absurdly large. The readers are expected to keep what is whole
 * and otherwise give an empty result or leave the window's rectangle unchanged.
 */
#include "platform/x11/PropertyValues.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace platform::x11;
using PropertyValues::Value;

namespace {
QByteArray items(const QList<uint32_t>& values)
{
    QByteArray bytes(values.size() * 4, '\0');
    // The numbers are laid down in the machine's own byte order.
    std::memcpy(bytes.data(), values.constData(), size_t(bytes.size()));
    return bytes;
}
} // namespace

TEST(PropertyValuesTest, NumbersAreReadOnlyAsFarAsTheValueReaches)
{
    // 11 bytes hold two whole items of 4; the 3 left over are dropped.
    EXPECT_EQ(PropertyValues::cardinals({XCB_ATOM_CARDINAL, items({7, 8}) + "xyz"}), (QList<uint32_t>{7, 8}));
    EXPECT_EQ(PropertyValues::cardinals({XCB_ATOM_CARDINAL, "abc"}), QList<uint32_t>{});
    EXPECT_EQ(PropertyValues::firstCardinal({XCB_ATOM_CARDINAL, items({0xFFFFFFFF})}), 0xFFFFFFFFu);
    EXPECT_FALSE(PropertyValues::firstCardinal({XCB_ATOM_CARDINAL, "abc"}));
    EXPECT_FALSE(PropertyValues::firstCardinal({}));
}

TEST(PropertyValuesTest, TextsOfAnyBytesAreReadWithoutLosingTheRest)
{
    // 0xff never occurs in UTF-8, 0xc3 lacks its second byte, and ed a0 80 encodes a surrogate.
    // The literal is split so that the hex escapes do not swallow the letters after them.
    const QByteArray invalid("a\xff" "b\xc3" "(\xed\xa0\x80" "c", 9);
    const QString read = PropertyValues::utf8Text({0, invalid});
    EXPECT_TRUE(read.startsWith(u'a'));
    EXPECT_TRUE(read.endsWith(u'c'));
    EXPECT_TRUE(read.contains(QChar::ReplacementCharacter));
    // The type decides the encoding: STRING is Latin-1, where é is the single byte e9, while the
    // untyped value below is read as UTF-8.
    EXPECT_EQ(PropertyValues::legacyText({XCB_ATOM_STRING, "caf\xe9"}), QStringLiteral("café"));
    EXPECT_EQ(PropertyValues::legacyText({XCB_ATOM_NONE, "caf\xc3\xa9"}), QStringLiteral("café"));

    struct Case {
        QByteArray bytes;
        std::optional<std::pair<QString, QString>> expected;
    };
    const Case classes[] = {
        {QByteArray("xterm\0XTerm\0", 12), std::pair{QStringLiteral("xterm"), QStringLiteral("XTerm")}},
        {QByteArray("xterm\0XTerm", 11), std::pair{QStringLiteral("xterm"), QStringLiteral("XTerm")}},
        {QByteArray("xterm"), std::nullopt},
        {QByteArray(), std::nullopt},
        {QByteArray("\0\0", 2), std::pair{QString(), QString()}},
    };
    for (const Case& c : classes) {
        SCOPED_TRACE(c.bytes.toStdString());
        const auto wmClass = PropertyValues::wmClass({XCB_ATOM_STRING, c.bytes});
        // This has to stop the test on a mismatch, since c.expected is dereferenced below.
        ASSERT_EQ(wmClass.has_value(), c.expected.has_value());
        if (wmClass) {
            EXPECT_EQ(wmClass->instance, c.expected->first);
            EXPECT_EQ(wmClass->className, c.expected->second);
        }
    }
}

TEST(PropertyValuesTest, FrameExtentsThatCannotBeBordersLeaveTheWindowAsItIs)
{
    const QRect window(100, 50, 300, 200);
    // The order is left, right, top, bottom: x is 100 - 2, y is 50 - 20, the width 300 + 2 + 3 and
    // the height 200 + 20 + 4.
    EXPECT_EQ(PropertyValues::framed(window, {2, 3, 20, 4}), QRect(98, 30, 305, 224));
    // Each of these overflowed the rectangle's integers.
    for (const QList<uint32_t>& absurd : {QList<uint32_t>{0x80000000u, 0, 0, 0}, QList<uint32_t>{0, 0xFFFFFFFFu, 0, 0},
                                          QList<uint32_t>{0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu}})
        EXPECT_EQ(PropertyValues::framed(window, absurd), window);
    EXPECT_EQ(PropertyValues::framed(window, {1, 2, 3}), window);
    EXPECT_EQ(PropertyValues::framed(window, {}), window);
}

TEST(PropertyValuesTest, TheHintsNameAnIconOnlyWithItsFlagAndWithinTheFieldsGiven)
{
    constexpr uint32_t pixmapFlag = 1u << 2, maskFlag = 1u << 5;
    // Counted from 0, the pixmap is field 3 and the mask field 7; each counts only if its flag is
    // set in field 0.
    const auto both = PropertyValues::hintsIcon({pixmapFlag | maskFlag, 0, 0, 41, 0, 0, 0, 42, 0});
    ASSERT_TRUE(both);
    EXPECT_EQ(both->pixmap, 41u);
    EXPECT_EQ(both->mask, 42u);
    const auto noMaskField = PropertyValues::hintsIcon({pixmapFlag | maskFlag, 0, 0, 41});
    ASSERT_TRUE(noMaskField);
    // The mask flag is set but the list ends at field 3, so the pixmap is kept without a mask.
    EXPECT_EQ(noMaskField->mask, uint32_t(XCB_NONE));
    EXPECT_FALSE(PropertyValues::hintsIcon({0, 0, 0, 41}));
    EXPECT_FALSE(PropertyValues::hintsIcon({pixmapFlag, 0, 0}));
    EXPECT_FALSE(PropertyValues::hintsIcon({}));
}
