#pragma once

#include "platform/canvas/Canvas.h"
#include "platform/screens/DisplaySettings.h"
#include "presentation/DisplayItem.h"
#include "presentation/GridLayout.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class QTextEdit;
class QToolButton;
class SwitcherSearchField;
class SwitcherTileElement;

// The one view of each switcher panel: a grid of tiles, or in list mode a list of
// rows. It holds what is shown, paints it, scrolls the cell band so that the
// selection stays visible, and reports pointer and search-field events through
// callbacks its owner installs. Setting a field triggers nothing by itself.
class SwitcherGridView : public QWidget {
public:
    explicit SwitcherGridView(QWidget* parent = nullptr);
    ~SwitcherGridView() override;

    SwitcherSearchField* searchField;
    std::function<void(const QString&)> searchChanged;
    std::function<bool(const QString& selector)> searchCommand;
    QList<DisplayItem> items;
    int selected = 0;
    GridLayout layout;
    double cornerRadius = 18;
    std::function<void(int)> onHover;
    std::function<void(int)> onClick;
    std::function<void()> onBackgroundClick;
    std::function<void(int)> onClose;
    bool isListMode = false;
    bool usesCardSurfaces = false;
    QString lastAnnouncement;
    QToolButton* closeButton;
    QString navigationHint;
    QString listHeading;
    QString overflowNotice;
    QString confirmationNotice;
    std::function<void()> onBack;
    QPushButton* backButton;
    QTextEdit* contentsText; // scrolls itself
    double tileOffset = 0;
    std::optional<QPointF> mouseOrigin;
    bool hoverArmed = false;

    // The text of the notice banner.
    QString statusNotice() const { return overflowNotice; }
    // 9 points above the details area: the cell band runs from the header down to here.
    double gridBottom() const;
    double maxTileOffset() const;

    QRectF cellRect(int index) const;
    QRectF visibleCellRect(int index) const { return cellRect(index); }
    // The cell under a point, only inside the cell band.
    std::optional<int> hit(const QPointF& point) const;
    void ensureSelectionVisible();
    // A scroll-wheel move by a delta in points (positive scrolls up).
    void scrollBy(double deltaY);
    void updateEditButton();
    void updateDetails();

    void resetHover();
    // Pointer moved to a point of the view; the screen location decides arming.
    void mouseMovedTo(const QPointF& point);
    void mouseDownAt(const QPointF& point);
    void back();
    void closeSelectedRow();
    // The search field's text changed by an edit.
    void searchTextChanged();
    // An editing command of the search field; true when the owner handled it.
    bool doCommand(const QString& selector);

    // Drawing.
    void draw(platform::Canvas& canvas, const QRectF& dirty);
    void drawList(platform::Canvas& canvas, const QRectF& dirty);
    void drawReadingSurface(platform::Canvas& canvas, const QRectF& rect, double radius) const;
    void drawOverflowNotice(platform::Canvas& canvas) const;
    void drawTabPreviews(platform::Canvas& canvas, const DisplayItem& item, const QRectF& iconRect, const QRectF& cell) const;
    static QString compactGroupName(const QString& name, double width, const platform::Font& font);
    void drawTabs(platform::Canvas& canvas, const QList<BrowserTab>& tabs, const QRectF& rect) const;
    void drawMediaBadge(platform::Canvas& canvas, const QRectF& rect) const;
    void drawPin(platform::Canvas& canvas, const QRectF& rect, double fraction) const;
    // Symbols of the badges, absent when the glyph table lacks them.
    static std::optional<QString> mediaSymbol();
    static std::optional<QString> duplicateTabSymbol();
    static std::optional<QString> tabPlaceholder();
    static std::optional<QString> pinImage();

    // Accessibility.
    QString accessibilityLabel() const;
    QString spokenText(int index) const;
    // The visible controls, then one element per entry.
    QList<QObject*> accessibilityControls() const;
    const std::vector<SwitcherTileElement*>& tileElements();
    std::optional<SwitcherTileElement*> selectedTileElement() const;
    void announceSelection(bool opening);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void drawTiles(platform::Canvas& canvas, const QRectF& dirty, const platform::DisplayOptions& options);
    void drawBands(platform::Canvas& canvas, const QRectF& dirty, const platform::DisplayOptions& options) const;
    void drawTile(platform::Canvas& canvas, int index, const platform::DisplayOptions& options) const;
    void drawTileLabels(platform::Canvas& canvas, const DisplayItem& item, const QRectF& cell, const QRectF& iconRect) const;
    void drawScrollIndicator(platform::Canvas& canvas, double x, double width, const platform::Color& color) const;
    void drawDetails(platform::Canvas& canvas) const;
    void drawEmptyState(platform::Canvas& canvas) const;
    void drawListRow(platform::Canvas& canvas, int index, bool searching, bool treeList, const platform::DisplayOptions& options) const;
    void drawListFooter(platform::Canvas& canvas, bool searching, bool treeList) const;
    void dropTileElements();
    // Colours of the real subviews for the current display options.
    void applyAppearance();

    std::vector<SwitcherTileElement*> tileElements_;
    QString shownContents_;
    int displayObserver_ = 0;
};
