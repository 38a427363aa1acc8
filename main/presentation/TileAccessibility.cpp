/*
 * Presents the switcher grid to assistive clients and carries their presses back to it. The
 * factory registered by install() wraps a grid view in an interface whose children are the view's
 * visible controls, followed by one button element per entry. An element keeps just the grid and
 * an index, so its name, frame and state are read from the grid's current items at each query.
 * tileElements() builds the elements on demand and dropTileElements() discards them. Selection
 * changes travel the other way, pushed out by announceSelection().
 */
#include "presentation/SwitcherGridView.h"

#include "platform/screens/Announcer.h"
#include "presentation/DisplayState.h"
#include "presentation/SwitcherSearchField.h"
#include "presentation/SwitcherTileElement.h"
#include "presentation/EntryTexts.h"
#include "windows/L10n.h"

#include <QAccessibleWidget>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

namespace {

const QString spokenSeparator = QStringLiteral(", ");
const QString gridNameText = QStringLiteral("ウィンドウの切り替え");
// The total comes first and the one-based position second: index 1 of 5 entries reads as 5件中2件目.
const QString positionText = QStringLiteral("%1$@件中%2$@件目");

// The grid view as assistive clients see it: a list of its visible controls and
// one button per entry.
class SwitcherGridAccessible final : public QAccessibleWidget {
public:
    explicit SwitcherGridAccessible(SwitcherGridView* view) : QAccessibleWidget(view, QAccessible::List) {}

    SwitcherGridView* view() const { return static_cast<SwitcherGridView*>(widget()); }

    QString text(QAccessible::Text type) const override
    {
        return type == QAccessible::Name ? view()->accessibilityLabel() : QAccessibleWidget::text(type);
    }

    // Asking for the count can build the tile elements, because tileElements() makes them on
    // demand.
    int childCount() const override { return int(view()->accessibilityControls().size() + view()->tileElements().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QObject*> controls = view()->accessibilityControls();
        if (index < 0)
            return nullptr;
        // Controls take the first indexes and tiles follow. With two visible controls and five
        // entries, index 3 gives tile 3 - 2 = 1, while index 7 gives tile 5, which is past the end
        // and returns null.
        if (index < controls.size())
            return QAccessible::queryAccessibleInterface(controls[index]);
        const auto& elements = view()->tileElements();
        const size_t element = size_t(index - controls.size());
        return element < elements.size() ? elements[element] : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Searches through child() so that both directions share one numbering. Comparing pointers
        // works because Qt caches the interface of an object and the tile elements are kept
        // between calls.
        for (int i = 0; i < childCount(); ++i) {
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }
};

QAccessibleInterface* gridFactory(const QString&, QObject* object)
{
    // Qt offers objects of other classes to the factory too; null leaves those to the next factory
    // or to Qt's own handling.
    if (auto* view = dynamic_cast<SwitcherGridView*>(object))
        return new SwitcherGridAccessible(view);
    return nullptr;
}

} // namespace

void TileAccessibility::install()
{
    // The initialiser of a local static runs once, so repeated calls register the factory a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QString SwitcherGridView::accessibilityLabel() const
{
    if (!isListMode)
        return L10n::text(gridNameText);
    return listHeading.isEmpty() ? L10n::text(EntryTexts::untitledList) : listHeading;
}

QString SwitcherGridView::spokenText(int index) const
{
    if (index < 0 || index >= items.size())
        return {};
    const DisplayItem& item = items[index];
    QStringList parts = QStringList{item.spokenName.isEmpty() ? item.label : item.spokenName} + EntryTexts::badges(item, true);
    // Empty parts go before joining, otherwise a missing label would leave a stray separator to be
    // spoken.
    parts.removeAll(QString());
    return parts.join(spokenSeparator);
}

QList<QObject*> SwitcherGridView::accessibilityControls() const
{
    QList<QObject*> controls;
    for (QWidget* control : std::initializer_list<QWidget*>{searchField, backButton, closeButton}) {
        // isHidden() looks at the control's own flag, so a control still counts while the window
        // around it is not on screen.
        if (!control->isHidden())
            controls.append(control);
    }
    return controls;
}

const std::vector<SwitcherTileElement*>& SwitcherGridView::tileElements()
{
    // Rebuilds only when the number of entries changes. A new list of the same length keeps its
    // elements, which stay correct because they look their entry up by index.
    if (tileElements_.size() != size_t(items.size())) {
        dropTileElements();
        for (int i = 0; i < items.size(); ++i) {
            auto* element = new SwitcherTileElement(this, i);
            // Registration hands ownership to Qt's accessibility cache. It has to be explicit,
            // since object() is null and Qt cannot reach the element through a QObject.
            QAccessible::registerAccessibleInterface(element);
            tileElements_.push_back(element);
        }
    }
    return tileElements_;
}

std::optional<SwitcherTileElement*> SwitcherGridView::selectedTileElement() const
{
    // Reads the existing elements without building them, so there is no result until
    // tileElements() has run.
    if (selected < 0 || size_t(selected) >= tileElements_.size())
        return std::nullopt;
    return tileElements_[size_t(selected)];
}

void SwitcherGridView::dropTileElements()
{
    // Deletion goes through Qt so that the cache entry disappears with the element. Pointers
    // obtained earlier from tileElements() are invalid afterwards.
    for (SwitcherTileElement* element : tileElements_)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(element));
    tileElements_.clear();
}

void SwitcherGridView::announceSelection(bool opening)
{
    if (!currentDisplayOptions().screenReader || selected < 0 || selected >= items.size())
        return;
    const QString position = L10n::text(positionText, QString::number(items.size()), QString::number(selected + 1));
    QString text = spokenText(selected) + spokenSeparator + position;
    // Opening puts the grid's name in front and speaks even a repeated text; later calls stay
    // silent when nothing in the text has changed.
    if (opening)
        text = accessibilityLabel() + spokenSeparator + text;
    else if (text == lastAnnouncement)
        return;
    lastAnnouncement = text;
    if (!platform::Announcer::isInstalled())
        return;
    platform::Announcer::shared().selectedChildrenChanged(this);
    platform::Announcer::shared().announce(this, text, platform::Announcer::highPriority);
}

SwitcherTileElement::SwitcherTileElement(SwitcherGridView* grid, int index) : grid(grid), index(index) {}

std::optional<QString> SwitcherTileElement::accessibilityLabel() const
{
    if (!grid)
        return std::nullopt;
    return grid->spokenText(index);
}

bool SwitcherTileElement::isAccessibilitySelected() const
{
    return grid && grid->selected == index;
}

QRectF SwitcherTileElement::accessibilityFrame() const
{
    // The native handle is null until the window has been created, and without it there is no
    // screen position to report.
    if (!grid || !grid->window()->windowHandle())
        return {};
    const QRectF local = grid->visibleCellRect(index);
    return QRectF(grid->mapToGlobal(local.topLeft()), local.size());
}

bool SwitcherTileElement::isAccessibilityEnabled() const
{
    // The range check matters because elements are replaced only at the next tileElements() call;
    // until then a shortened list can leave an index past its end.
    return grid && index >= 0 && index < grid->items.size() && !grid->items[index].isDisabled;
}

bool SwitcherTileElement::accessibilityPerformPress() const
{
    if (!isAccessibilityEnabled())
        return false;
    if (grid->onClick)
        grid->onClick(index);
    // True means that the entry was enabled, even when no click handler is set.
    return true;
}

bool SwitcherTileElement::isValid() const
{
    return !grid.isNull();
}

QObject* SwitcherTileElement::object() const
{
    return nullptr;
}

QWindow* SwitcherTileElement::window() const
{
    return grid ? grid->window()->windowHandle() : nullptr;
}

QAccessibleInterface* SwitcherTileElement::childAt(int, int) const
{
    return nullptr;
}

QAccessibleInterface* SwitcherTileElement::parent() const
{
    return grid ? QAccessible::queryAccessibleInterface(grid.data()) : nullptr;
}

QAccessibleInterface* SwitcherTileElement::child(int) const
{
    return nullptr;
}

int SwitcherTileElement::childCount() const
{
    return 0;
}

int SwitcherTileElement::indexOfChild(const QAccessibleInterface*) const
{
    return -1;
}

QString SwitcherTileElement::text(QAccessible::Text type) const
{
    return type == QAccessible::Name ? accessibilityLabel().value_or(QString()) : QString();
}

void SwitcherTileElement::setText(QAccessible::Text, const QString&) {}

QRect SwitcherTileElement::rect() const
{
    return accessibilityFrame().toRect();
}

QAccessible::Role SwitcherTileElement::role() const
{
    return QAccessible::Button;
}

QAccessible::State SwitcherTileElement::state() const
{
    QAccessible::State state;
    state.selectable = true;
    state.selected = isAccessibilitySelected();
    state.disabled = !isAccessibilityEnabled();
    state.invalid = !isValid();
    return state;
}

void* SwitcherTileElement::interface_cast(QAccessible::InterfaceType type)
{
    // The cast comes before the conversion to void*, because the action base can lie at a
    // different address than the element itself.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList SwitcherTileElement::actionNames() const
{
    return {pressAction()};
}

void SwitcherTileElement::doAction(const QString& actionName)
{
    if (actionName == pressAction())
        accessibilityPerformPress();
}

QStringList SwitcherTileElement::keyBindingsForAction(const QString&) const
{
    return {};
}
