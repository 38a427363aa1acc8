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
    explicit SwitcherWindow(QWidget* parent = nullptr);

    // The panel's search field.
    QPointer<SwitcherSearchField> searchField;

    // The editor for a search field of this window (made on first use); none for
    // any other object, which keeps the standard editing.
    SwitcherFieldEditor* fieldEditor(QObject* client);
    // Command-A while the search field is being edited selects the whole query.
    bool performKeyEquivalent(const QKeyEvent& event);

    // Without translucency the window is cut to its rounded shape, so no square
    // corners show around the surface.
    void shapeTo(const QSize& size, double radius);
    // Hiding also catches up with a compositing manager that started or ended while shown.
    void setVisible(bool visible) override;

private:
    // A compositing manager that started or ended: a hidden window is made anew, translucent
    // or not, since its kind of pixels is fixed when it is made.
    void followCompositor();

    std::unique_ptr<SwitcherFieldEditor> searchEditor_;
    platform::DisplayObservation displayObservation_{[this] { followCompositor(); }};
};
