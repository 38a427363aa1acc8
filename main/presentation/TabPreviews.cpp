/*
 * Draws the tab-related parts of the grid view and its status banner: pins, media badges, preview
 * chips over an icon's lower edge, and the columns of tab titles. The drawing methods are const
 * and paint straight onto the canvas they are given, taking sizes from `layout`. For titles,
 * `tabEntries` first reduces the tabs to what fits and `drawTabs` then places the result. Symbols
 * are looked up by name and may be absent, in which case the symbol is left out and the rest is
 * still drawn.
 */
#include "presentation/SwitcherGridView.h"

#include "platform/canvas/SymbolGlyphs.h"
#include "platform/canvas/TextSystem.h"
#include "presentation/DrawingText.h"
#include "presentation/SwitcherSearchField.h"
#include "windows/L10n.h"

#include <cmath>

using platform::Color;
using platform::ColorRole;
using platform::Font;
using platform::FontWeight;

namespace {

constexpr double bannerHeight = 36;
constexpr double bannerRadius = 9;
constexpr double bannerFontSize = 11.5;
constexpr double bannerIconFraction = 0.7;
constexpr double listBannerTop = 42;
constexpr double hintBannerOffset = 34;
constexpr double searchBannerOffset = 56;
constexpr double tabFontSize = 11.5;
constexpr double pinnedInactiveFraction = 0.55;
constexpr double mediaSymbolInset = 0.23;
const QString ellipsis = QStringLiteral("...");
// `drawTabs` supplies the number of hidden tabs for the placeholder.
const QString moreTabsText = QStringLiteral("ほか%1$@タブ");
const QString untitledTabText = QStringLiteral("（無題）");

std::optional<QString> symbolNamed(const QString& name)
{
    return platform::SymbolGlyphs::exists(name) ? std::optional<QString>(name) : std::nullopt;
}

// One slot in the tab columns. When `hiddenCount` is set, the slot shows that count and its other
// fields are ignored.
struct TabEntry {
    QString title;
    bool pinned = false;
    bool active = false;
    std::optional<int> hiddenCount; // the overflow entry
};

// Picks at most `capacity` entries, keeping the tab order and making sure an active tab is among
// them. With 10 tabs and a capacity of 6, the first 5 are listed and the sixth entry stands for
// the other 5.
QList<TabEntry> tabEntries(const QList<BrowserTab>& tabs, int capacity)
{
    QList<TabEntry> entries;
    if (tabs.size() <= capacity) {
        for (const BrowserTab& tab : tabs)
            entries.append({tab.title, tab.pinned, tab.active, std::nullopt});
        return entries;
    }
    const auto active = std::find_if(tabs.begin(), tabs.end(), [](const BrowserTab& tab) { return tab.active; });
    if (capacity <= 1) {
        // Room for one entry: show the tab in front rather than only a count.
        const BrowserTab& shown = active != tabs.end() ? *active : tabs.first();
        entries.append({shown.title, shown.pinned, shown.active, std::nullopt});
        return entries;
    }
    for (int i = 0; i < capacity - 1; ++i)
        entries.append({tabs[i].title, tabs[i].pinned, tabs[i].active, std::nullopt});
    // An active tab beyond the listed ones takes the last listed place. With 10 tabs, a capacity
    // of 6 and the active tab at index 7, index 4 gives way to it; the hidden count stays 5
    // because one tab was swapped for another.
    if (active != tabs.end() && active - tabs.begin() >= capacity - 1)
        entries.last() = {active->title, active->pinned, true, std::nullopt};
    entries.append({QString(), false, false, int(tabs.size()) - (capacity - 1)});
    return entries;
}

} // namespace

std::optional<QString> SwitcherGridView::mediaSymbol()
{
    return symbolNamed(QStringLiteral("video.fill"));
}

std::optional<QString> SwitcherGridView::duplicateTabSymbol()
{
    return symbolNamed(QStringLiteral("square.on.square"));
}

std::optional<QString> SwitcherGridView::tabPlaceholder()
{
    return symbolNamed(QStringLiteral("doc"));
}

std::optional<QString> SwitcherGridView::pinImage()
{
    return symbolNamed(QStringLiteral("pin.fill"));
}

void SwitcherGridView::drawPin(platform::Canvas& canvas, const QRectF& rect, double fraction) const
{
    // The glyph itself carries the tint; the tile under it stays untouched.
    if (const std::optional<QString> pin = pinImage())
        canvas.drawSymbol(*pin, rect, Color::of(ColorRole::secondaryLabel), fraction);
}

void SwitcherGridView::drawMediaBadge(platform::Canvas& canvas, const QRectF& rect) const
{
    canvas.fillOval(rect, Color::of(ColorRole::systemOrange));
    if (const std::optional<QString> symbol = mediaSymbol()) {
        // The inset applies to both sides: a badge 20 wide gets 4.6 on each, leaving 10.8 for the
        // symbol.
        const double inset = mediaSymbolInset * rect.width();
        canvas.drawSymbol(*symbol, rect.adjusted(inset, inset, -inset, -inset), Color::white(1), 1);
    }
}

void SwitcherGridView::drawOverflowNotice(platform::Canvas& canvas) const
{
    const QString text = statusNotice();
    if (text.isEmpty())
        return;
    double y = listBannerTop;
    // In the grid the banner moves down past whatever is showing above it: 4 with neither hint nor
    // search field, 38 with the hint, 94 with both.
    if (!isListMode)
        y = (navigationHint.isEmpty() ? 0 : hintBannerOffset) + (searchField->isHidden() ? 0 : searchBannerOffset) + 4;
    const QRectF b(12, y, width() - 24, bannerHeight);
    // Has to come before the tint below, which at 0.055 opacity hides almost nothing behind it.
    if (usesCardSurfaces)
        drawReadingSurface(canvas, b, bannerRadius);
    canvas.fillRoundedRect(b, bannerRadius, Color::of(ColorRole::secondaryLabel, 0.055));
    const QString icon = confirmationNotice.isEmpty() ? QStringLiteral("info.circle") : QStringLiteral("questionmark.circle");
    canvas.drawSymbol(icon, QRectF(b.left() + 10, b.center().y() - 7, 14, 14), Color::of(ColorRole::secondaryLabel),
                      bannerIconFraction);
    platform::TextStyle style = DrawingText::style(Font::system(bannerFontSize), Color::of(ColorRole::secondaryLabel));
    style.truncatesLastVisibleLine = true;
    // The text starts 32 from the banner's left edge, clear of the icon that ends at 24, and stops
    // 10 short of the right edge.
    DrawingText::box(canvas, text, QRectF(b.left() + 32, b.top() + 3, b.width() - 42, 30), style);
}

void SwitcherGridView::drawTabPreviews(platform::Canvas& canvas, const DisplayItem& item, const QRectF& iconRect,
                                       const QRectF& cell) const
{
    const double t = layout.textScale();
    const int n = int(item.tabPreviews.size());
    const int k = item.tabPreviewOverflow;
    // The overflow count takes a chip of its own; zero or less means no such chip.
    const int chips = k > 0 ? n + 1 : n;
    if (chips == 0)
        return;
    const QString overflow = QStringLiteral("+") + QString::number(k);
    const Font overflowFont = Font::monospacedDigit(8 * t, FontWeight::medium);
    const double tw = platform::TextSystem::shared().width(overflow, overflowFont);
    // Chips are square, at most a third of the icon's width: at a text scale of 1, an icon 60 wide
    // is capped at 15, while one 30 wide gives 10.
    const double c = std::min(iconRect.width() / 3, 15 * t);
    // The overflow chip widens with its digits but is never narrower than a preview chip.
    const double ow = std::max(c, 5 * t + tw);
    const double g = 2 * t;
    // The row may stick out past the icon by 0.35 of a chip, but stays 2 scaled units inside the
    // cell.
    const double right = std::min(cell.right() - 2 * t, iconRect.right() + 0.35 * c);
    // The row is right-aligned, so its full width is subtracted first. Three previews of 15
    // without overflow take 2 gaps of 2 plus 45, so drawing starts 49 left of `right`.
    double x = right - ((chips - 1) * g + n * c + (k > 0 ? ow : 0));
    const double y = iconRect.bottom() - c;
    const std::optional<QString> placeholder = tabPlaceholder();
    for (const std::optional<QImage>& preview : item.tabPreviews) {
        const QRectF chip(x, y, c, c);
        canvas.fillRoundedRect(chip, 0.25 * c, Color::of(ColorRole::windowBackground));
        const QRectF inner = chip.adjusted(2 * t, 2 * t, -2 * t, -2 * t);
        if (preview)
            canvas.drawImage(*preview, inner, 1);
        else if (placeholder)
            canvas.drawSymbol(*placeholder, inner, Color::of(ColorRole::secondaryLabel), 1);
        x += c + g;
    }
    if (k > 0) {
        const QRectF chip(x, y, ow, c);
        canvas.fillRoundedRect(chip, 0.25 * c, Color::of(ColorRole::windowBackground));
        DrawingText::centredLine(canvas, overflow, chip, overflowFont, Color::of(ColorRole::secondaryLabel));
    }
}

// Fits a name on one line, turning line breaks into spaces. A name that is too wide becomes its
// longest fitting prefix plus the ellipsis; when not even the ellipsis fits, the result is empty.
QString SwitcherGridView::compactGroupName(const QString& name, double width, const Font& font)
{
    const platform::TextSystem& text = platform::TextSystem::shared();
    const QString joined = name.split(QLatin1Char('\n')).join(QLatin1Char(' '));
    if (width >= text.width(joined, font))
        return joined;
    if (width < text.width(ellipsis, font))
        return {};
    // Cutting between grapheme clusters keeps an accented letter or a composed emoji whole.
    const QStringList characters = text.graphemeClusters(joined);
    const auto prefix = [&](int count) { return QStringList(characters.mid(0, count)).join(QString()) + ellipsis; };
    int lo = 0;
    int hi = int(characters.size());
    // Binary search for the largest count that fits. `prefix(lo)` fits throughout, starting from
    // the bare ellipsis checked above, and counts above `hi` are ruled out, assuming that longer
    // prefixes are not narrower.
    while (lo < hi) {
        // Rounds up so that the loop ends: with `lo` 0 and `hi` 1, rounding down would give 0
        // again and `lo` would never move.
        const int mid = (lo + hi + 1) / 2;
        if (text.width(prefix(mid), font) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return prefix(lo);
}

void SwitcherGridView::drawTabs(platform::Canvas& canvas, const QList<BrowserTab>& tabs, const QRectF& r) const
{
    const int cols = layout.tabColumns();
    const int rows = std::max(layout.tabRows, 1);
    // At least 1, so that `tabEntries` shortens only a list of two or more tabs and can rely on a
    // first one.
    const int capacity = std::max(cols * rows, 1);
    const QList<TabEntry> entries = tabEntries(tabs, capacity);
    const double cw = r.width() / cols;
    // Number of columns actually filled, rounded up: 5 entries in 2 rows need 3. With 4 columns
    // available, `x0` then shifts the block right by half a column to centre it.
    const int used = std::min((int(entries.size()) + rows - 1) / rows, cols);
    const double x0 = r.left() + (r.width() - used * cw) / 2;
    const Font regular = Font::system(tabFontSize);
    const Font semibold = Font::system(tabFontSize, FontWeight::semibold);
    const double h = DrawingText::lineHeight(regular);
    for (int j = 0; j < entries.size(); ++j) {
        const TabEntry& entry = entries[j];
        // Entries run down each column before moving right: with 2 rows, entry 3 lands in column
        // 1, row 1. The 12 taken off the width separates neighbouring columns.
        const QRectF cell(x0 + (j / rows) * cw, r.top() + (j % rows) * GridLayout::tabRowHeight, cw - 12,
                          GridLayout::tabRowHeight);
        const QRectF mark(cell.left(), cell.center().y() - 5, 10, 10);
        QString title;
        bool emphasised = false;
        if (entry.hiddenCount) {
            title = L10n::text(moreTabsText, QString::number(*entry.hiddenCount));
        } else {
            // The pin and the active dot share one spot and the pin wins, so an active pinned tab
            // is told apart by its full pin fraction and semibold title.
            if (entry.pinned)
                drawPin(canvas, mark, entry.active ? 1 : pinnedInactiveFraction);
            else if (entry.active)
                canvas.fillOval(mark.adjusted(2.5, 2.5, -2.5, -2.5), Color::of(ColorRole::controlAccent));
            title = entry.title.isEmpty() ? L10n::text(untitledTabText) : entry.title;
            emphasised = entry.active;
        }
        DrawingText::box(canvas, title, QRectF(cell.left() + 16, cell.center().y() - h / 2, cell.width() - 16, h),
                         DrawingText::style(emphasised ? semibold : regular,
                                            Color::of(emphasised ? ColorRole::label : ColorRole::secondaryLabel),
                                            platform::LineBreak::truncateTail));
    }
}
