/*
 * Paints rounded glass backgrounds and cards and restyles the controls lying on them. A surface
 * keeps a caller's body widget inside a host widget next to or within a painted background, and
 * throws both helpers away and builds them anew whenever the display options change. The form is
 * settled at that point, while colours are looked up again at each paint. Installing on a window
 * wraps the content in a surface first and then walks its controls.
 */
#include "presentation/GlassTheme.h"

#include "platform/canvas/ColorTable.h"
#include "platform/canvas/QPainterCanvas.h"
#include "platform/canvas/TextSystem.h"
#include "presentation/DisplayState.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr double titlebarHeight = 30;
constexpr double clearOpacity = 0.82;
constexpr double translucentAlpha = 0.8;
constexpr double nativeGlassAlpha = 0.62;
constexpr double cardRadius = 18;
constexpr double controlFontSize = 13;
// The rim of glass: a light line inside its edge.
constexpr double rimWidth = 1;
constexpr double rimAlphaDark = 0.14;
constexpr double rimAlphaLight = 0.32;
constexpr double rimContrastAlpha = 0.4;
// A dark hairline outside the rim sets a light surface apart from a light window behind it,
// where the shadow that would do so cannot be blended or is not cast.
constexpr double outlineAlphaDark = 0.6;
constexpr double outlineAlphaLight = 0.22;

// With increased contrast the label colour replaces white, so the rim stands out from the fill in
// light and dark alike.
platform::Color rimColor(const platform::DisplayOptions& options)
{
    if (options.increaseContrast)
        return platform::Color::of(platform::ColorRole::label, rimContrastAlpha);
    return platform::Color::white(options.dark ? rimAlphaDark : rimAlphaLight);
}

// The surface's edge: the outline on its outermost pixels, the rim just inside.
void drawEdge(platform::Canvas& canvas, const QRectF& bounds, double radius, const platform::DisplayOptions& options)
{
    // A stroke is centred on its path, so half a width of inset keeps the outline within the
    // widget, covering 0 to 1 from the edge. The rim path lies a full width further in and covers
    // 1 to 2; its radius shrinks by the same amount, 28 to 27, to keep the corners parallel.
    const QRectF outline = bounds.adjusted(rimWidth / 2, rimWidth / 2, -rimWidth / 2, -rimWidth / 2);
    canvas.strokeRoundedRect(outline, radius, platform::Color::black(options.dark ? outlineAlphaDark : outlineAlphaLight),
                             rimWidth);
    const QRectF rim = outline.adjusted(rimWidth, rimWidth, -rimWidth, -rimWidth);
    canvas.strokeRoundedRect(rim, std::max(radius - rimWidth, 0.0), rimColor(options), rimWidth);
}

// Paints one of the three backgrounds of a glass surface.
class GlassBackground : public QWidget {
public:
    GlassBackground(GlassSurface::Form form, double radius, bool clear, QWidget* parent)
        : QWidget(parent), form_(form), radius_(radius), clear_(clear)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const platform::DisplayOptions options = currentDisplayOptions();
        QPainter painter(this);
        platform::QPainterCanvas canvas(painter, options.appearance());
        const QRectF bounds = rect();
        switch (form_) {
        case GlassSurface::Form::opaque:
            canvas.fillRoundedRect(bounds, radius_, platform::Color::of(platform::ColorRole::windowBackground));
            break;
        case GlassSurface::Form::translucent:
            // A clear surface multiplies the two factors: 0.8 * 0.82 gives an alpha of about 0.66.
            canvas.fillRoundedRect(bounds, radius_,
                                   platform::Color::of(platform::ColorRole::windowBackground,
                                                       translucentAlpha * (clear_ ? clearOpacity : 1)));
            break;
        case GlassSurface::Form::nativeGlass:
            canvas.fillRoundedRect(bounds, radius_, platform::Color::of(platform::ColorRole::windowBackground, nativeGlassAlpha));
            // Here clear adds a second layer over the fill instead of thinning it: a strong black
            // in dark mode, a faint white in light mode. The opaque form ignores clear.
            if (clear_)
                canvas.fillRoundedRect(bounds, radius_, options.dark ? platform::Color::black(0.35) : platform::Color::white(0.04));
            break;
        }
        drawEdge(canvas, bounds, radius_, options);
    }

private:
    GlassSurface::Form form_;
    double radius_;
    bool clear_;
};

QFont controlFont(const QWidget* widget, platform::FontWeight weight)
{
    return platform::TextSystem::shared().qtFont(platform::Font::system(controlFontSize, weight), widget->logicalDpiY());
}

} // namespace

GlassSurface::GlassSurface(QWidget* body, double radius, double topInset, bool clear, QWidget* parent)
    : QWidget(parent), body_(body), radius_(radius), topInset_(topInset), clear_(clear)
{
    // The size comes first because rebuild lays the children out from rect(). The widget is still
    // hidden, so Qt holds the resize event back and layoutChildren does not run before effect_ and
    // host_ exist.
    resize(body->size());
    rebuild();
}

void GlassSurface::rebuild()
{
    // A QWidget deletes its children, so the body has to leave the old host before that host is
    // deleted, or it would go with it.
    body_->setParent(nullptr);
    // The host may lie inside the effect: it goes first.
    delete host_;
    delete effect_;
    host_ = nullptr;
    effect_ = nullptr;

    const platform::DisplayOptions options = currentDisplayOptions();
    // Before the settings are installed both answers are false, which leads to the opaque form
    // without touching the shared settings.
    const bool nativeGlass = platform::DisplaySettings::isInstalled() && platform::DisplaySettings::shared().hasNativeGlass();
    const bool compositor = platform::DisplaySettings::isInstalled() && platform::DisplaySettings::shared().hasCompositor();
    // The order sets the priority: a wish for less transparency beats everything, and native glass
    // beats a plain compositor.
    if (options.reduceTransparency || (!nativeGlass && !compositor))
        form_ = Form::opaque;
    else if (nativeGlass)
        form_ = Form::nativeGlass;
    else
        form_ = Form::translucent;

    effect_ = new GlassBackground(form_, radius_, clear_, this);
    // Native glass holds the content; the other backgrounds lie behind it.
    host_ = new QWidget(form_ == Form::nativeGlass ? effect_ : this);
    body_->setParent(host_);
    layoutChildren();
    // Changing a widget's parent hides it, and children added to a visible parent start hidden, so
    // all three need an explicit show after each rebuild.
    effect_->show();
    host_->show();
    body_->show();
    update();
}

void GlassSurface::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void GlassSurface::layoutChildren()
{
    const QRect bounds = rect();
    // The effect and the host cover the whole surface, and only the body is pushed down by the
    // inset, so the background also fills the strip above it.
    effect_->setGeometry(bounds);
    host_->setGeometry(form_ == Form::nativeGlass ? QRect(QPoint(), bounds.size()) : bounds);
    const int inset = int(topInset_);
    // A surface lower than the inset gives the body a height of 0 and not a negative one: 20 high
    // with an inset of 30 ends at 0.
    body_->setGeometry(0, inset, bounds.width(), std::max(bounds.height() - inset, 0));
}

void GlassCard::paintEvent(QPaintEvent*)
{
    const platform::DisplayOptions options = currentDisplayOptions();
    QPainter painter(this);
    platform::QPainterCanvas canvas(painter, options.appearance());
    // Half a unit of inset keeps the one-unit rim inside the widget, where its outer half would
    // otherwise be cut off. The fill uses the same shape, so both edges meet.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (options.reduceTransparency)
        canvas.fillRoundedRect(shape, cardRadius, platform::Color::of(platform::ColorRole::controlBackground));
    else
        canvas.fillRoundedRect(shape, cardRadius, platform::Color::white(options.dark ? 0.065 : 0.2));
    canvas.strokeRoundedRect(shape, cardRadius, rimColor(options), rimWidth);
}

void GlassTheme::install(QWidget* window, QWidget* content, bool titlebarInset)
{
    // Lets the window behind show through the translucent fill and around the rounded corners.
    window->setAttribute(Qt::WA_TranslucentBackground);
    // The surface takes the content as its child here, before the window's former central widget
    // or layout is deleted, so content that lived there survives.
    auto* surface = new GlassSurface(content, GlassSurface::defaultRadius, titlebarInset ? titlebarHeight : 0, false);
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        main->setCentralWidget(surface);
    } else {
        // A widget accepts a single layout, so the old one goes before the new one is attached.
        // Deleting a layout leaves the widgets it arranged alive as children of the window.
        delete window->layout();
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(surface);
    }
    surface->resize(window->size().isEmpty() ? content->size() : window->size());
    polishControls(content);
}

void GlassTheme::polishControls(QWidget* view)
{
    for (QObject* child : view->children()) {
        // The children of a widget include layouts and other plain objects, which are passed over.
        // The view itself is not restyled, only what lies below it.
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        // Flat and checkable buttons keep their look. Of the others, the default button or one
        // with Return as its shortcut counts as primary.
        if (auto* button = qobject_cast<QPushButton*>(widget); button && !button->isFlat() && !button->isCheckable()) {
            const QKeySequence returnKey(Qt::Key_Return);
            style(button, button->isDefault() || button->shortcut() == returnKey);
        }
        if (auto* field = qobject_cast<QLineEdit*>(widget); field && !field->isReadOnly())
            field->setFont(controlFont(field, platform::FontWeight::regular));
        polishControls(widget);
    }
}

void GlassTheme::style(QPushButton* button, bool primary)
{
    button->setFont(controlFont(button, primary ? platform::FontWeight::semibold : platform::FontWeight::medium));
    if (primary) {
        QPalette palette = button->palette();
        // The role is resolved to a fixed colour at the time of the call. A button that is not
        // primary gets only the font and keeps the palette it has.
        palette.setColor(QPalette::Button, platform::ColorTable::resolve(platform::Color::of(platform::ColorRole::controlAccent),
                                                                         currentDisplayOptions().appearance()));
        palette.setColor(QPalette::ButtonText, Qt::white);
        button->setPalette(palette);
    }
}

GlassCard* GlassTheme::card(QWidget* view, double inset)
{
    // The card starts without a parent, so the caller owns it until it is placed somewhere; the
    // layout makes the view a child of the card.
    auto* card = new GlassCard;
    auto* layout = new QVBoxLayout(card);
    const int margin = int(inset);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(view);
    return card;
}
