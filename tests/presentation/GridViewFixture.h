/*
 * Gives view tests a SwitcherGridView whose drawing ends up in a RecordingCanvas, so they can ask
 * for texts and shapes instead of pixels. The show methods set items, selection and a layout
 * matching the current view size, then redraw; a test that changes the view directly has to call
 * redraw itself.
 */
#pragma once

#include "support/PresentationTest.h"

#include "platform/canvas/RecordingCanvas.h"
#include "presentation/SwitcherGridView.h"
#include "presentation/SwitcherSearchField.h"

#include <memory>

// A grid view of a given size drawn onto a recording canvas.
class GridViewFixture : public PresentationTest {
protected:
    using Kind = platform::RecordingCanvas::Kind;

    GridViewFixture() : view(std::make_unique<SwitcherGridView>()) { view->resize(1000, 400); }

    static QImage icon(QColor color = Qt::blue)
    {
        QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
        image.fill(color);
        return image;
    }

    static DisplayItem item(const QString& label)
    {
        DisplayItem result;
        result.icon = icon();
        result.label = label;
        return result;
    }

    // Lays the items out as the grid panel does and draws the whole view.
    void showGrid(const QList<DisplayItem>& items, int selected, bool footer = true)
    {
        view->items = items;
        view->selected = selected;
        view->layout = GridLayout::compute(int(items.size()), QSizeF(view->width(), view->height()), 0, items, 0, 0, footer);
        redraw();
    }

    void showList(const QList<DisplayItem>& items, int selected)
    {
        // The mode stays on afterwards, as showGrid does not turn it off.
        view->isListMode = true;
        view->items = items;
        view->selected = selected;
        view->layout = GridLayout::column(int(items.size()), QSizeF(view->width(), view->height()), {});
        redraw();
    }

    void redraw()
    {
        // Without clearing, queries would also find commands from the previous drawing.
        canvas.clear();
        view->draw(canvas, QRectF(view->rect()));
    }

    // The centre decides, so a shape that overhangs the area still counts while a large background
    // centred elsewhere does not.
    QList<platform::RecordingCanvas::Command> inside(Kind kind, const QRectF& area) const
    {
        QList<platform::RecordingCanvas::Command> result;
        for (const auto& command : canvas.ofKind(kind)) {
            if (area.contains(command.rect.center()))
                result.append(command);
        }
        return result;
    }

    std::unique_ptr<SwitcherGridView> view;
    platform::RecordingCanvas canvas;
};
