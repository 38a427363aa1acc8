#pragma once

#include "platform/screens/DisplaySettings.h"

#include <QWidget>

class QPushButton;

// The surface under a view: native glass where the platform has it, a translucent
// fill when windows can be translucent, an opaque fill otherwise or when the user
// asked for less transparency. Rebuilt whenever the display options change.
class GlassSurface : public QWidget {
public:
    enum class Form { nativeGlass, translucent, opaque };

    static constexpr double defaultRadius = 28;

    explicit GlassSurface(QWidget* body, double radius = defaultRadius, double topInset = 0, bool clear = false,
                          QWidget* parent = nullptr);

    QWidget* body() const { return body_; }
    double radius() const { return radius_; }
    Form form() const { return form_; }
    bool usesNativeGlass() const { return form_ == Form::nativeGlass; }
    QWidget* effect() const { return effect_; }
    QWidget* host() const { return host_; }

    void rebuild();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();

    QWidget* body_;
    double radius_;
    double topInset_;
    bool clear_;
    QWidget* effect_ = nullptr;
    QWidget* host_ = nullptr;
    Form form_ = Form::opaque;
    platform::DisplayObservation observation_{[this] { rebuild(); }};
};

// A rounded translucent card behind a group of controls.
class GlassCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The shared glass look of the switcher panels and the onboarding window.
namespace GlassTheme {

constexpr double cardInset = 14;

// Puts `content` on a glass surface filling the window; a 30-point strip stays
// free at the top when `titlebarInset` is set.
void install(QWidget* window, QWidget* content, bool titlebarInset = true);
// Restyles the push buttons and editable text fields anywhere below the view.
void polishControls(QWidget* view);
// The glass style of one push button; the primary one is accent-coloured.
void style(QPushButton* button, bool primary);
// A new card holding the view, inset on every side.
GlassCard* card(QWidget* view, double inset = cardInset);

} // namespace GlassTheme
