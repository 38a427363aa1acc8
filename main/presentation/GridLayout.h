#pragma once

#include "presentation/DisplayItem.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <cmath>
#include <optional>

// The geometry of one switcher panel's content, y growing downwards: the header at
// the top, the cells below it, the footer at the bottom. A plain value.
struct GridLayout {
    // A background band behind a block or a group inside one.
    struct Decoration {
        QRectF rect;
        QString title;
        bool isGroup = false;

        friend bool operator==(const Decoration&, const Decoration&) = default;
    };

    static constexpr double padding = 18;
    static constexpr double baseDetailHeight = 52;
    static constexpr double tabRowHeight = 18;
    static constexpr int maxTabRows = 5;
    static constexpr double minWidth = 400;

    bool fitsAll = false;
    std::optional<double> maximumWidth;
    bool isList = false;
    bool compactList = false;
    bool usesBlocks = false;
    QList<QRectF> cells;
    QList<Decoration> decorations;
    std::optional<double> contentHeight;
    int cols = 1;
    int rows = 1;
    double scale = 1.0;
    int tabRows = 0;
    double groupHeight = 0;
    double fullLabelHeight = 0;
    double headerHeight = 0;
    double contentsHeight = 0;
    double appHeight = 0;
    bool footerVisible = true;
    bool hasTitles = true;
    std::optional<double> containerWidth;

    // The tile layout at the largest scale (up to `maximumScale`) at which it fits.
    static GridLayout compute(int count, const QSizeF& maxSize, int tabRows, const QList<DisplayItem>& labels,
                              double headerHeight, double contentsHeight, bool footerVisible, double maximumScale = 1.0);
    // The single-column list with fixed rows; `gapsAbove` holds rows that open a section.
    static GridLayout column(int count, const QSizeF& maxSize, const QSet<int>& gapsAbove);
    // Rows laid out column by column, scaled down to fit.
    static GridLayout list(int count, const QSizeF& maxSize, bool wide);

    // Stretches the layout over the whole canvas and centres its cells.
    void fillCanvas(const QSizeF& canvas, int count);
    QRectF cellRect(int index) const;
    // The first of items 0…count−1 whose rectangle holds the point.
    std::optional<int> index(const QPointF& point, int count) const;

    double textScale() const;
    double labelFontSize() const;
    double cellWidth() const;
    double iconSize() const;
    double labelHeight() const;
    double cellHeight() const;
    double contentBottom() const;
    double detailHeight() const;
    QSizeF size() const;
    int tabColumns() const;

private:
    void arrangeBlocks(const QList<DisplayItem>& items, const QSizeF& maxSize);
};

// Rounds to the nearest whole point, halves away from zero.
inline double roundPoint(double value)
{
    return std::round(value);
}
