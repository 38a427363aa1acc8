/*
 * Measures text and splits it into positioned lines, always against a tiny 72 dpi image so that
 * one point is one pixel. boundingSize and the word-wrapping branch of lines share wrappedLines,
 * so a height computed by one matches the rows laid out by the other for the same width and
 * leading. Line origins are relative to the rectangle's top left, with y growing by one line
 * height per row. The family and the reference image are set in the constructor and only read
 * afterwards.
 */
#include "platform/canvas/QtTextSystem.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// A family with Japanese glyphs keeps kana and kanji in the same face as Latin text.
const QStringList preferredFamilies{QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP")};
constexpr double referenceDotsPerInch = 72;
constexpr double dotsPerMeterPerDotsPerInch = 39.3700787;

QFont::Weight qtWeight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::regular:
        return QFont::Normal;
    case FontWeight::medium:
        return QFont::Medium;
    case FontWeight::semibold:
        return QFont::DemiBold;
    }
    return QFont::Normal;
}

QStringList paragraphs(const QString& text)
{
    return text.split(QLatin1Char('\n'));
}

} // namespace

QtTextSystem::QtTextSystem()
    : reference_(1, 1, QImage::Format_ARGB32_Premultiplied)
{
    const QStringList families = QFontDatabase::families();
    // The system family is the fallback; the first installed entry of the preferred list replaces
    // it, so the order of that list matters.
    family_ = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    for (const QString& candidate : preferredFamilies) {
        if (families.contains(candidate)) {
            family_ = candidate;
            break;
        }
    }
    // QImage keeps its density as whole dots per metre: 72 × 39.3700787 = 2834.6 is stored as
    // 2835, which reads back as 72 dpi.
    const int dotsPerMeter = int(std::lround(referenceDotsPerInch * dotsPerMeterPerDotsPerInch));
    reference_.setDotsPerMeterX(dotsPerMeter);
    reference_.setDotsPerMeterY(dotsPerMeter);
}

QFont QtTextSystem::qtFont(const Font& font, double dotsPerInch) const
{
    QFont qt(family_);
    // Qt multiplies points by dpi / 72, and this undoes it: size 13 at 96 dpi becomes 9.75 points,
    // which is 13 pixels again. The lower bound of 1 keeps a device reporting 0 dpi from causing a
    // division by zero.
    qt.setPointSizeF(font.size * 72.0 / std::max(dotsPerInch, 1.0));
    qt.setWeight(qtWeight(font.weight));
    qt.setHintingPreference(QFont::PreferNoHinting);
    qt.setKerning(true);
    return qt;
}

QFont QtTextSystem::measuringFont(const Font& font) const
{
    return qtFont(font, referenceDotsPerInch);
}

FontMetrics QtTextSystem::metrics(const Font& font) const
{
    const QFontMetricsF fm(measuringFont(font), &reference_);
    // Qt gives the descent as a positive distance; it is negated to follow FontMetrics.
    return {fm.ascent(), -fm.descent(), fm.leading()};
}

double QtTextSystem::width(const QString& text, const Font& font) const
{
    return QFontMetricsF(measuringFont(font), &reference_).horizontalAdvance(text);
}

QList<TextLine> QtTextSystem::wrappedLines(const QString& text, const Font& font, double width, double lineHeight) const
{
    QList<TextLine> result;
    const QFont qt = measuringFont(font);
    for (const QString& paragraph : paragraphs(text)) {
        QTextLayout layout(paragraph, qt, &reference_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Setting the width is what breaks the line, so it must come before the line's start,
            // length and natural width are read.
            line.setLineWidth(std::max(width, 0.0));
            const QString part = paragraph.mid(line.textStart(), line.textLength());
            // The row index counts over all paragraphs, since result is shared between them: with
            // a line height of 16 the third row starts at 32, whichever paragraph it belongs to.
            result.append({part, QPointF(0, result.size() * lineHeight), line.naturalTextWidth()});
            any = true;
        }
        layout.endLayout();
        // A paragraph that produced no line still takes up a row, so blank lines keep their
        // height.
        if (!any)
            result.append({QString(), QPointF(0, result.size() * lineHeight), 0});
    }
    return result;
}

QString QtTextSystem::elided(const QString& text, const Font& font, double width, Qt::TextElideMode mode) const
{
    return QFontMetricsF(measuringFont(font), &reference_).elidedText(text, mode, std::max(width, 0.0));
}

QSizeF QtTextSystem::boundingSize(const QString& text, const Font& font, double maxWidth, bool usesFontLeading) const
{
    // Empty text has no height at all, whereas a lone newline counts as two empty rows.
    if (text.isEmpty())
        return {0, 0};
    const double lh = lineHeight(font, usesFontLeading);
    const QList<TextLine> all = wrappedLines(text, font, maxWidth, lh);
    double widest = 0;
    for (const TextLine& line : all)
        widest = std::max(widest, line.width);
    return {widest, all.size() * lh};
}

QList<TextLine> QtTextSystem::lines(const QString& text, const QRectF& rect, const TextStyle& style) const
{
    QList<TextLine> result;
    if (text.isEmpty() || rect.width() <= 0)
        return result;
    const double lh = lineHeight(style.font, style.usesFontLeading);
    // A line is shown when it fits the rectangle's height; the first always is.
    const auto fits = [&](qsizetype index) { return index == 0 || (index + 1) * lh <= rect.height() + 0.01; };

    if (style.lineBreak == LineBreak::wordWrap) {
        const QList<TextLine> all = wrappedLines(text, style.font, rect.width(), lh);
        qsizetype shown = 0;
        // With a line height of 16 and a rectangle 40 high, two lines fit (32) and a third does
        // not (48). The 0.01 in fits absorbs rounding when the height is an exact multiple.
        while (shown < all.size() && fits(shown))
            ++shown;
        result = all.mid(0, shown);
        if (style.truncatesLastVisibleLine && shown < all.size()) {
            QStringList rest;
            // The last visible line is rebuilt from its own text plus everything that was cut off,
            // so that it is too long and eliding adds the ellipsis. shown is at least 1 here
            // because the first line always fits, which also makes result.last() valid.
            for (qsizetype i = shown - 1; i < all.size(); ++i)
                rest.append(all[i].text);
            TextLine& last = result.last();
            last.text = elided(rest.join(QString()).simplified(), style.font, rect.width(), Qt::ElideRight);
            // The new text has a new width, and centring below depends on it.
            last.width = width(last.text, style.font);
        }
    } else {
        const Qt::TextElideMode mode = style.lineBreak == LineBreak::truncateTail     ? Qt::ElideRight
                                       : style.lineBreak == LineBreak::truncateMiddle ? Qt::ElideMiddle
                                                                                       : Qt::ElideNone;
        const QStringList parts = paragraphs(text);
        for (qsizetype i = 0; i < parts.size() && fits(i); ++i) {
            const QString shown = elided(parts[i], style.font, rect.width(), mode);
            // With ElideNone the text can be wider than the rectangle. Capping the width makes the
            // centring offset 0, so such a line starts at the left edge instead of outside it.
            result.append({shown, QPointF(0, i * lh), std::min(width(shown, style.font), rect.width())});
        }
    }
    if (style.alignment == TextAlignment::center) {
        for (TextLine& line : result)
            line.origin.setX((rect.width() - line.width) / 2);
    }
    return result;
}

QStringList QtTextSystem::graphemeClusters(const QString& text) const
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Splits at user-perceived characters rather than code units: an e followed by a combining
    // accent is one entry of two QChars. The loop ends when the finder reports -1, so empty text
    // gives an empty list.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            clusters.append(text.mid(start, end - start));
        start = end;
    }
    return clusters;
}

} // namespace platform
