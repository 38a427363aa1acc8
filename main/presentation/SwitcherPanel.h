#pragma once

#include "platform/screens/Screens.h"
#include "presentation/DisplayItem.h"

#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class GlassSurface;
class QKeyEvent;
class QuitConfirmationCard;
class QWidget;
class SwitcherGridView;
class SwitcherWindow;

// One floating switcher window with its grid view, and the small window of the
// quit-confirmation card. Frames are in screen coordinates (origin bottom-left of
// the main screen, y up); they are converted only where the window is placed.
class SwitcherPanel {
public:
    explicit SwitcherPanel(bool listMode);
    ~SwitcherPanel();

    SwitcherGridView* const gridView;
    QuitConfirmationCard* const quitCard;
    bool footerVisible = true;
    bool prefersWideList = false;
    bool listSectionGaps = true;

    SwitcherWindow* window() const { return window_.get(); }

    // Lays out, sizes, places and shows the panel on the screen with the mouse.
    // A selection outside the items selects nothing.
    void present(const QList<DisplayItem>& items, int selected, std::optional<QRectF> anchor, bool topStrip);
    void setSelected(int index);
    void updateLabel(const QString& label, int index);
    void updateIcon(const QImage& icon, const std::optional<QImage>& favicon, int index);
    void updateTabPreviews(const QList<std::optional<QImage>>& previews, int overflow, int index);
    // Gives the search field the keyboard (the window system's key focus too, without
    // activating the panel) and replays the key that started the search into it; false
    // when the field cannot take the focus. `keysLost` runs when another window takes the
    // key focus from the field meanwhile.
    bool focusSearch(const QKeyEvent* event, std::function<void()> keysLost);
    // Hands a key press to the search field as if it had been typed there.
    void typeIntoSearch(const QKeyEvent* event);
    // Ending the search or dismissing the panel hands the key focus back.
    void clearSearchField();
    void dismiss();
    bool isVisible() const;
    QRectF frame() const { return frame_; }
    // The screen under the mouse pointer, else the main screen, else the first.
    static platform::Screen screenWithMouse();

private:
    void presentGrid(const QList<DisplayItem>& items, int selected, std::optional<QRectF> anchor, bool topStrip);
    void presentList(const QList<DisplayItem>& items, int selected, const QRectF& anchor);
    void finishPresentation(bool wasVisible);
    void setFrame(const QRectF& frame);
    void updateQuitConfirmation();
    SwitcherWindow* quitWindow();
    // The window that had the key focus before the search gets it back.
    void giveBackKeyFocus();

    std::unique_ptr<SwitcherWindow> window_;
    GlassSurface* surface_;
    std::unique_ptr<SwitcherWindow> quitWindow_;
    QRectF frame_;
};
