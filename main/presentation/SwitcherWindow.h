#pragma once

#include "platform/screens/DisplaySettings.h"
#include "presentation/SwitcherFieldEditor.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QKeyEvent;
class SwitcherSearchField;

// A floating window of the switcher (the panel's, or the quit-confirmation card's):
// frameless, above every other window, on every desktop, shown without taking the
// focus from the application in front.
class SwitcherWindow : public QWidget {
public:
    // A shadowed window casts a soft shadow where a compositing manager can blend it.
    explicit SwitcherWindow(bool shadowed, QWidget* parent = nullptr);

    // The panel's search field.
    QPointer<SwitcherSearchField> searchField;

    // The editor for a search field of this window (made on first use); none for
    // any other object, which keeps the standard editing.
    SwitcherFieldEditor* fieldEditor(QObject* client);
    // Command-A while the search field is being edited selects the whole query.
    bool performKeyEquivalent(const QKeyEvent& event);

    // Puts `content`, a rounded surface of `radius`, on the screen at `frame` (window-system
    // pixels). Where a compositing manager blends the window, it grows around the content by
    // the shadow's reach, asks for the blur behind the content and lets clicks on the shadow
    // through; otherwise it is cut to the content's rounded shape.
    void place(const QRect& frame, QWidget* content, double radius);
    // Shows the window where it was placed. The window system maps it before the toolkit's
    // own showing, whose round trips to the server then come after the map.
    void showAtOnce();
    // How far the window reaches beyond its content on every side.
    int shadowReach() const { return reach_; }
    // Hiding also catches up with a compositing manager that started or ended while shown.
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool blended() const;

    // A compositing manager that started or ended: a hidden window is made anew, translucent
    // or not, since its kind of pixels is fixed when it is made.
    void followCompositor();

    const bool shadowed_;
    int reach_ = 0;
    QRectF content_;
    double radius_ = 0;
    std::unique_ptr<SwitcherFieldEditor> searchEditor_;
    platform::DisplayObservation displayObservation_{[this] { followCompositor(); }};
};
