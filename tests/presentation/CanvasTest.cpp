/*
 * Checks the drawing layer from colours and text up to finished pixels. Colour roles, line
 * breaking and symbol paths are asked for directly, without a canvas. RecordingCanvas keeps each
 * drawing call with the clip and layer depth in force, so a test can query the calls afterwards.
 * QPainterCanvas paints into a QImage, whose pixels then show how transparency layers were
 * blended.
 */
#include "platform/canvas/ColorTable.h"
#include "platform/canvas/QPainterCanvas.h"
#include "platform/canvas/RecordingCanvas.h"
#include "platform/canvas/SymbolGlyphs.h"
#include "platform/canvas/TextSystem.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Builds the 13-point label style that the text tests share, so that each test names only the line
// breaking, last-line truncation or alignment it is about.
TextStyle style(LineBreak lineBreak, bool truncatesLast = false, TextAlignment alignment = TextAlignment::natural)
{
    TextStyle s;
    s.font = Font::system(13);
    s.color = Color::of(ColorRole::label);
    s.lineBreak = lineBreak;
    s.truncatesLastVisibleLine = truncatesLast;
    s.alignment = alignment;
    return s;
}

} // namespace

TEST(CanvasTest, RolesResolvePerAppearanceAndAnAlphaReplacesTheRoles)
{
    // The first flag selects the dark appearance: label text is dark on light and light on dark.
    // The second flag raises the alpha of the secondary label.
    const QColor light = ColorTable::resolve(Color::of(ColorRole::label), {false, false, false});
    const QColor dark = ColorTable::resolve(Color::of(ColorRole::label), {true, false, false});
    EXPECT_LT(light.lightnessF(), 0.5);
    EXPECT_GT(dark.lightnessF(), 0.5);
    EXPECT_GT(ColorTable::resolve(Color::of(ColorRole::secondaryLabel), {false, true, false}).alphaF(),
              ColorTable::resolve(Color::of(ColorRole::secondaryLabel), {false, false, false}).alphaF());
    // An alpha given with the role takes the place of the role's own, to within the rounding of a
    // stored colour.
    EXPECT_NEAR(ColorTable::resolve(Color::of(ColorRole::controlAccent, 0.12), {}).alphaF(), 0.12, 0.01);
    // White is a fixed colour, not a role, so even with all the flags set its RGB stays the same.
    EXPECT_EQ(ColorTable::resolve(Color::white(0.5), {true, true, true}).rgb(), QColor(Qt::white).rgb());
}

TEST(CanvasTest, WrappedTextStopsAtTheRectangleAndEllipsizesItsLastLine)
{
    const TextSystem& text = TextSystem::shared();
    // The rectangle below is two line heights plus one unit high: room for two lines, with a
    // little slack, but not for a third.
    const double lh = text.lineHeight(Font::system(13), false);
    const QString long_ = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
    const QList<TextLine> lines = text.lines(long_, QRectF(0, 0, 80, 2 * lh + 1), style(LineBreak::wordWrap, true));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].text.endsWith(QChar(0x2026)));
    // Line origins are measured from the top of the rectangle, so the second line starts exactly
    // one line height down.
    EXPECT_EQ(lines[1].origin.y(), lh);
    EXPECT_LE(lines[1].width, 80);

    // With ample height and no last-line truncation the same text wraps freely, and its last line
    // ends without an ellipsis.
    const QList<TextLine> open = text.lines(long_, QRectF(0, 0, 80, 1000), style(LineBreak::wordWrap));
    EXPECT_GT(open.size(), 2);
    EXPECT_FALSE(open.last().text.endsWith(QChar(0x2026)));
}

TEST(CanvasTest, OneLineModesTruncateWhereTheyAsk)
{
    const TextSystem& text = TextSystem::shared();
    const QString long_ = QStringLiteral("beginning of a long title that does not fit at all end");
    const QRectF rect(0, 0, 120, 20);
    const QString middle = text.lines(long_, rect, style(LineBreak::truncateMiddle)).first().text;
    EXPECT_TRUE(middle.startsWith(QStringLiteral("beg")));
    EXPECT_TRUE(middle.endsWith(QStringLiteral("end")));
    EXPECT_TRUE(middle.contains(QChar(0x2026)));
    EXPECT_TRUE(text.lines(long_, rect, style(LineBreak::truncateTail)).first().text.endsWith(QChar(0x2026)));
    // Clipping leaves the string whole, even though it is wider than the rectangle; only the
    // truncating modes change the text.
    EXPECT_EQ(text.lines(long_, rect, style(LineBreak::clip)).first().text, long_);
    // Centred: the line sits in the middle of the rectangle.
    const TextLine centred = text.lines(QStringLiteral("ab"), rect, style(LineBreak::clip, false, TextAlignment::center)).first();
    EXPECT_NEAR(centred.origin.x(), (120 - centred.width) / 2, 1e-9);
    // A rectangle without width shows nothing.
    EXPECT_TRUE(text.lines(long_, QRectF(0, 0, -5, 20), style(LineBreak::wordWrap)).isEmpty());
}

TEST(CanvasTest, GraphemeClustersKeepCombinedCharactersTogether)
{
    // Seven UTF-16 units but three characters for the reader: an e with a combining accent, a
    // plain a, and a flag made of two regional indicators, each of which is a surrogate pair.
    // Splitting by QChar would tear the first and the last apart.
    const QString text = QStringLiteral("e\u0301a\U0001F1EF\U0001F1F5");
    EXPECT_EQ(TextSystem::shared().graphemeClusters(text),
              (QStringList{QStringLiteral("e\u0301"), QStringLiteral("a"), QStringLiteral("\U0001F1EF\U0001F1F5")}));
}

TEST(CanvasTest, SymbolTableKnowsItsNamesAndSizes)
{
    for (const char* name : {"chevron.right", "pin.fill", "xmark", "power.circle", "clock.arrow.circlepath",
                             "questionmark.circle", "info.circle", "video.fill", "square.on.square", "doc", "text.bubble",
                             "bubble.left.and.bubble.right", "bell", "paperplane", "lock", "number"}) {
        EXPECT_TRUE(SymbolGlyphs::exists(QString::fromLatin1(name))) << name;
        const QRectF rect(10, 10, 20, 20);
        const auto path = SymbolGlyphs::path(QString::fromLatin1(name), rect);
        ASSERT_TRUE(path) << name;
        // A symbol may reach up to 2 units beyond its rectangle on each side, so here its bounds
        // must lie between 8 and 32 on both axes.
        EXPECT_TRUE(rect.adjusted(-2, -2, 2, 2).contains(path->boundingRect())) << name;
    }
    EXPECT_FALSE(SymbolGlyphs::exists(QStringLiteral("no.such.symbol")));
    // An unknown name gives an empty result, not a default size, so callers have to check before
    // they use it.
    EXPECT_FALSE(SymbolGlyphs::naturalSize(QStringLiteral("no.such.symbol"), 13));
    // The natural width is not the point size itself: this symbol is 1.2 times as wide, 20 * 1.2 =
    // 24.
    EXPECT_NEAR(SymbolGlyphs::naturalSize(QStringLiteral("xmark"), 20)->width(), 24, 1e-9);
}

TEST(CanvasTest, TheRecordingCanvasKeepsClipsAndLayers)
{
    RecordingCanvas canvas;
    canvas.save();
    canvas.clip(QRectF(0, 0, 100, 100));
    canvas.beginTransparencyLayer(0.3);
    canvas.fillOval(QRectF(1, 2, 3, 4), Color::of(ColorRole::systemOrange));
    canvas.endTransparencyLayer();
    canvas.restore();
    // Drawn after restore(), so it must be recorded with no clip at all, not with the one set
    // inside the save.
    canvas.fillRect(QRectF(0, 0, 5, 5), Color::of(ColorRole::separator));
    const auto ovals = canvas.ofKind(RecordingCanvas::Kind::fillOval);
    ASSERT_EQ(ovals.size(), 1);
    EXPECT_EQ(ovals[0].layerDepth, 1);
    EXPECT_EQ(ovals[0].clipRect, QRectF(0, 0, 100, 100));
    EXPECT_EQ(canvas.ofKind(RecordingCanvas::Kind::fillRect)[0].clipRect, std::nullopt);
}

TEST(CanvasTest, ATransparencyLayerIsLaidDownAsOneGroup)
{
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels of the image are read.
        QPainter painter(&image);
        QPainterCanvas canvas(painter, {});
        canvas.beginTransparencyLayer(0.5);
        canvas.fillRect(QRectF(0, 0, 20, 20), Color::black(1));
        canvas.fillRect(QRectF(0, 0, 20, 20), Color::black(1)); // overlapping: must not darken further
        canvas.endTransparencyLayer();
        // An unknown symbol draws nothing and does not fail: the right half of the image stays
        // white.
        canvas.drawSymbol(QStringLiteral("no.such.symbol"), QRectF(20, 0, 20, 20), Color::black(1), 1);
    }
    // The two black fills merge inside the layer, and the layer is then blended once at 0.5,
    // giving mid grey. Blending each fill separately would leave 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(QColor(image.pixel(10, 10)).lightnessF(), 0.5, 0.03);
    EXPECT_EQ(QColor(image.pixel(30, 10)), QColor(Qt::white));
}

TEST(CanvasTest, ImagesTextAndNestedLayersInsideALayerReachTheTarget)
{
    QImage target(90, 30, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QImage black(10, 10, QImage::Format_ARGB32_Premultiplied);
    black.fill(Qt::black);
    {
        QPainter painter(&target);
        QPainterCanvas canvas(painter, {});
        // The layer receives three areas side by side, each 30 wide: an image, text made of full
        // blocks, and a nested layer. Each one is checked in its own columns below.
        canvas.beginTransparencyLayer(0.5);
        canvas.drawImage(black, QRectF(0, 0, 30, 30), 1);
        canvas.drawText(QStringLiteral("\u2588\u2588\u2588"), QRectF(30, 0, 30, 30), style(LineBreak::clip));
        canvas.beginTransparencyLayer(0.5);
        canvas.fillRect(QRectF(60, 0, 30, 30), Color::black(1));
        canvas.endTransparencyLayer();
        canvas.endTransparencyLayer();
    }
    EXPECT_NEAR(QColor(target.pixel(15, 15)).lightnessF(), 0.5, 0.03);
    // Nested opacities multiply: 0.5 * 0.5 = 0.25 of black over white leaves a lightness of 0.75.
    EXPECT_NEAR(QColor(target.pixel(75, 15)).lightnessF(), 0.75, 0.03);
    // Where the glyphs land depends on the font, so the whole text area is searched for its
    // darkest pixel. Below 0.9 shows that text arrived; above 0.45 shows that the layer's opacity
    // was applied to it.
    float darkest = 1;
    for (int x = 30; x < 60; ++x)
        for (int y = 0; y < 30; ++y)
            darkest = std::min(darkest, QColor(target.pixel(x, y)).lightnessF());
    EXPECT_LT(darkest, 0.9);
    EXPECT_GT(darkest, 0.45);
}
