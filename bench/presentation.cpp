// The grid panel's work for 200 tiles: the scale search of the layout, and one
// full drawing pass of the grid view into an image.

#include "platform/canvas/QPainterCanvas.h"
#include "presentation/GridLayout.h"
#include "presentation/IconCache.h"
#include "presentation/SwitcherGridView.h"
#include "BenchmarkRun.h"

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

constexpr int tileCount = 200;
constexpr QSize panelSize(1500, 900);

// The remainders mix the tile kinds by index: tile 0 has an app label, active media and a pin,
// while tile 17 has none of these and an overflow of 2.
QList<DisplayItem> tiles()
{
    IconCache icons;
    QList<DisplayItem> items;
    for (int i = 0; i < tileCount; ++i) {
        DisplayItem item;
        item.label = QStringLiteral("ウィンドウ %1 — a reasonably long window title").arg(i);
        // The letters wrap after Z, so tile 26 asks for "A" again and 200 tiles share 26 initials.
        item.icon = icons.groupInitial(QString(QChar(u'A' + i % 26)));
        item.appLabel = i % 3 == 0 ? std::optional<QString>(QStringLiteral("Chromium")) : std::nullopt;
        item.tabPreviews = {std::nullopt, std::nullopt};
        item.tabPreviewOverflow = i % 5;
        item.mediaActive = i % 7 == 0;
        item.pinnedApp = i % 11 == 0;
        items.append(item);
    }
    return items;
}

GridLayout layoutOf(const QList<DisplayItem>& items)
{
    return GridLayout::compute(int(items.size()), QSizeF(panelSize), 0, items, 56, 0, true, 1.25);
}

void layout200(benchmark::State& state)
{
    const QList<DisplayItem> items = tiles();
    // The tiles are built before the loop, so only the layout is timed; DoNotOptimize keeps its
    // unused result from being optimised away.
    for (auto _ : state)
        benchmark::DoNotOptimize(layoutOf(items));
}
BENCHMARK(layout200)->Unit(benchmark::kMicrosecond);

void layoutAndDraw200(benchmark::State& state)
{
    const QList<DisplayItem> items = tiles();
    SwitcherGridView view;
    view.resize(panelSize);
    view.usesCardSurfaces = true;
    // At a pixel ratio of 2, these 3000 x 1800 pixels span the panel's 1500 x 900 logical units.
    QImage image(panelSize * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        view.items = items;
        view.selected = 17;
        view.layout = layoutOf(items);
        // Clears the previous pass's pixels, and on the first pass the image's uninitialised
        // memory. The painter lives within one pass, so none is active on the image here.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        platform::QPainterCanvas canvas(painter, {});
        view.draw(canvas, QRectF(view.rect()));
    }
}
BENCHMARK(layoutAndDraw200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // QApplication picks its platform plugin when constructed, so the default must be set before
    // it; a non-empty value from the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return BenchmarkRun::run(argc, argv);
}
