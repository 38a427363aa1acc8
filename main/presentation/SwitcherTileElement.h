#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>

#include <optional>

class SwitcherGridView;

// The accessibility element of one tile or row: a button whose name, state, frame
// and press are read from the grid view on every request, so it stays right while
// the entries behind its index change.
class SwitcherTileElement final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SwitcherTileElement(SwitcherGridView* grid, int index);

    const QPointer<SwitcherGridView> grid;
    const int index;

    // Absent when the grid is gone.
    std::optional<QString> accessibilityLabel() const;
    bool isAccessibilitySelected() const;
    // In the windowing system's screen coordinates; empty when the grid is gone or not in a window.
    QRectF accessibilityFrame() const;
    bool isAccessibilityEnabled() const;
    // Acts like a click on the cell; false when the entry cannot be pressed.
    bool accessibilityPerformPress() const;

    // QAccessibleInterface
    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text type, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleActionInterface
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;
};

namespace TileAccessibility {
// Makes every grid view answer assistive clients as a list of its entries.
void install();
} // namespace TileAccessibility
