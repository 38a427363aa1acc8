/*
 * Checks the glass look of windows, controls and cards against a display whose options, native
 * glass and compositor the tests can switch. A GlassSurface takes a body widget, places it in a
 * host and picks a translucent or opaque form from the display's state. GlassTheme puts such
 * surfaces into windows, styles controls and wraps views in cards. The quit card is checked both
 * through recorded drawing calls and through grabbed pixels.
 */
#include "support/PresentationTest.h"

#include "platform/canvas/RecordingCanvas.h"
#include "platform/canvas/TextSystem.h"
#include "presentation/GlassTheme.h"
#include "presentation/QuitConfirmationCard.h"
#include "windows/L10n.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

class GlassThemeTest : public PresentationTest {};

TEST_F(GlassThemeTest, TheSurfaceFollowsTheDisplayOptionsAndKeepsItsContent)
{
    auto* body = new QWidget;
    body->resize(200, 100);
    GlassSurface surface(body, 16);
    EXPECT_EQ(surface.form(), GlassSurface::Form::translucent);
    // The third option makes the surface opaque. The surface follows this change by itself, with
    // no rebuild() call, and the body keeps its place in the host and its size.
    display().setOptions({false, false, true, false});
    EXPECT_EQ(surface.form(), GlassSurface::Form::opaque);
    EXPECT_EQ(surface.body(), body);
    EXPECT_EQ(body->parentWidget(), surface.host());
    EXPECT_EQ(body->geometry(), QRect(0, 0, 200, 100));
    display().setOptions({});
    EXPECT_EQ(surface.form(), GlassSurface::Form::translucent);
    display().setNativeGlass(true);
    // After native glass or the compositor has been switched, the tests call rebuild() before they
    // look at the surface again.
    surface.rebuild();
    EXPECT_TRUE(surface.usesNativeGlass());
    // With native glass the host sits inside the effect widget, so the content moves along with
    // the effect.
    EXPECT_EQ(surface.host()->parentWidget(), surface.effect());
    display().setNativeGlass(false);
    // Without a compositor nothing behind the window can show through, so the surface falls back
    // to its opaque form.
    display().setCompositor(false);
    surface.rebuild();
    EXPECT_EQ(surface.form(), GlassSurface::Form::opaque);
}

TEST_F(GlassThemeTest, ABodyNeverGetsANegativeHeight)
{
    auto* body = new QWidget;
    GlassSurface surface(body, 28, 30);
    // The strip of 30 at the top is higher than the surface: 20 - 30 = -10, which must become a
    // height of 0.
    surface.resize(100, 20);
    surface.rebuild();
    EXPECT_EQ(body->geometry(), QRect(0, 30, 100, 0));
}

TEST_F(GlassThemeTest, InstallingKeepsAStripForTheTitleBarOnRequest)
{
    for (const bool inset : {true, false}) {
        QWidget window;
        window.resize(300, 200);
        auto* content = new QWidget;
        GlassTheme::install(&window, content, inset);
        // The surface is looked up among the window's children because the test gets no pointer to
        // it from install().
        auto* surface = window.findChild<GlassSurface*>();
        ASSERT_TRUE(surface);
        surface->resize(300, 200);
        surface->rebuild();
        EXPECT_EQ(content->geometry().top(), inset ? 30 : 0);
        EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    }
}

TEST_F(GlassThemeTest, PolishingStylesPushButtonsAndEditableFieldsOnly)
{
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    auto* primary = new QPushButton(QStringLiteral("OK"));
    primary->setDefault(true);
    auto* secondary = new QPushButton(QStringLiteral("Later"));
    auto* check = new QCheckBox(QStringLiteral("Box"));
    auto* field = new QLineEdit;
    auto* label = new QLineEdit;
    // A read-only line edit serves as a label, so polishing must leave its font as it was.
    label->setReadOnly(true);
    const QFont untouched = label->font();
    // Adding the widgets to the layout makes them children of root, the widget handed to
    // polishControls(). The list type is spelled out because the pointers have different types and
    // none could be deduced.
    for (QWidget* widget : std::initializer_list<QWidget*>{primary, secondary, check, field, label})
        layout->addWidget(widget);
    GlassTheme::polishControls(&root);
    // The default button stands out by a heavier weight and a button colour of its own.
    EXPECT_EQ(primary->font().weight(), QFont::DemiBold);
    EXPECT_EQ(secondary->font().weight(), QFont::Medium);
    EXPECT_NE(primary->palette().color(QPalette::Button), secondary->palette().color(QPalette::Button));
    EXPECT_EQ(label->font(), untouched);
    EXPECT_EQ(field->font().family(), primary->font().family());
}

TEST_F(GlassThemeTest, ACardHoldsItsViewInset)
{
    auto* view = new QWidget;
    GlassCard* card = GlassTheme::card(view, 18);
    card->resize(200, 100);
    // The card is never shown, so its layout has to be run by hand before the geometry can be
    // read.
    card->layout()->activate();
    // The inset is taken off on both sides: 200 - 2 * 18 = 164 and 100 - 2 * 18 = 64.
    EXPECT_EQ(view->geometry(), QRect(18, 18, 164, 64));
    delete card;
}

TEST_F(GlassThemeTest, TheQuitCardWrapsItsTitleToTwoLinesAtMost)
{
    QuitConfirmationCard card;
    EXPECT_TRUE(card.isHidden());
    card.setTitle(QStringLiteral("Quit the application with the very long name that goes on and on and on and does not stop "
                                 "anywhere near the end of the second line of the card?"));
    platform::RecordingCanvas canvas;
    card.draw(canvas);
    const auto title = canvas.text(card.title());
    ASSERT_TRUE(title);
    const double line = platform::TextSystem::shared().lineHeight(title->style.font, true);
    // The title needs more than two lines, so its rectangle stops at two, and laying the text out
    // in it again must end in an ellipsis.
    EXPECT_DOUBLE_EQ(title->rect.height(), 2 * line);
    EXPECT_EQ(title->rect, QRectF(20, 58, 300, 2 * line));
    const auto lines = platform::TextSystem::shared().lines(title->text, title->rect, title->style);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].text.endsWith(QChar(0x2026)));
    const auto hint = canvas.text(L10n::text(QStringLiteral("もう一度 ⌘Q を押すと終了します。")));
    ASSERT_TRUE(hint);
    // The hint is placed from the bottom of the title, 8 below it, so it moves with the title's
    // height.
    EXPECT_EQ(hint->rect.top(), title->rect.bottom() + 8);
    // The symbol shares the title's centre line: 156 + 28 / 2 = 170 and 20 + 300 / 2 = 170.
    EXPECT_EQ(canvas.symbols(QStringLiteral("power.circle"))[0].rect, QRectF(156, 18, 28, 28));
}

TEST_F(GlassThemeTest, TheQuitCardFollowsTheAppearance)
{
    QuitConfirmationCard card;
    card.setTitle(QStringLiteral("Quit?"));
    const QColor light = card.grab().toImage().pixelColor(170, 140);
    display().setOptions({true, false, false, false});
    // The same card is grabbed again after the switch, so its colours must come from the current
    // appearance and not from the one it was created under.
    const QColor dark = card.grab().toImage().pixelColor(170, 140);
    EXPECT_GT(light.lightnessF(), 0.7);
    EXPECT_LT(dark.lightnessF(), 0.3);
}

TEST_F(GlassThemeTest, ASurfaceStopsListeningWhenItGoes)
{
    // The count is compared with its starting value, so observers registered by the fixture do not
    // matter. One left behind would have the display notify a destroyed surface.
    const int before = display().observerCount();
    {
        GlassSurface surface(new QWidget);
        EXPECT_EQ(display().observerCount(), before + 1);
    }
    EXPECT_EQ(display().observerCount(), before);
}
