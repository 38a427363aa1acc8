/*
 * Runs the program on a test desktop and judges its panels by the pixels that reach the screen and
 * by two things their windows publish: the input shape and the blur property. The fixture builds
 * the scene from the back forwards, and each test then opens the grid and the peek list with one
 * shortcut and compares points inside and just outside them. Drawing arrives asynchronously, so
 * colours are polled until they settle. Every test runs once with picom and once without, and many
 * expectations are written as equal to that flag, so they check the opposite outcome in the other
 * run.
 */
#include "desktop/support/DesktopTest.h"
#include "desktop/support/KeyReceiver.h"
#include "desktop/support/RunningProgram.h"
#include "desktopdriver/FloatingWindows.h"
#include "desktopdriver/ScreenChanges.h"
#include "desktop/support/ScreenPixels.h"
#include "desktopdriver/VirtualKeys.h"

#include <xcb/shape.h>

#include <algorithm>

using namespace VirtualKeys;
using platform::x11::Connection;

using ScreenPixels::describe;
using ScreenPixels::difference;

namespace {
constexpr uint32_t kWhite = ScreenPixels::white;
constexpr uint32_t kDark = ScreenPixels::dark;
// The smallest colour difference that counts as visible. The glass test asks for only half of it,
// since a backdrop seen through the panel is weakened.
constexpr int kVisible = ScreenPixels::visible;
} // namespace

// The program's panels drawn on a desktop over a plain backdrop of one colour, with the
// picom compositing manager (its xrender back end) or with none.
class PanelLookDesktopTest : public DesktopTest, public ::testing::WithParamInterface<bool> {
protected:
    // The order matters: the backdrop and the terminal must exist before the receiver takes the
    // front, and the program starts last, when the desktop it will show is complete.
    void SetUp() override
    {
        DesktopTest::SetUp();
        // A failed ASSERT in the base class only returns from that function, so it has to be
        // checked here before the desktop is used.
        if (HasFatalFailure())
            return;
        changes_ = ScreenChanges::watch(desktop().x());
        ASSERT_TRUE(changes_) << "the server cannot report drawing";
        backdrop_ = std::make_unique<ScreenPixels::Backdrop>(connection());
        if (GetParam()) {
            compositor_ = ScreenPixels::startCompositor(desktop());
            ASSERT_TRUE(compositor_) << "picom did not start compositing";
        }
        // A terminal low on the screen gives the grid a tile whose peek list lists its window.
        terminal_ = desktop().launch({QStringLiteral("xterm"), QStringLiteral("-geometry"), QStringLiteral("40x8+0+600"),
                                      QStringLiteral("-title"), QStringLiteral("Terminal")});
        ASSERT_TRUE(desktop().waitForClient([](const platform::x11::ClientInfo& c) {
            return c.title == QStringLiteral("Terminal") && c.viewable;
        }));
        receiver_ = KeyReceiver::create(desktop());
        ASSERT_TRUE(receiver_) << "the window in front did not get the focus";
        program_ = RunningProgram::start(desktop());
        ASSERT_TRUE(program_) << "pavrelle did not start";
    }
    // Also runs when SetUp stopped halfway; resetting a pointer that is still null does nothing.
    // The program goes first and the desktop last, because the members were made from that
    // desktop.
    void TearDown() override
    {
        program_.reset();
        receiver_.reset();
        terminal_.reset();
        compositor_.reset();
        backdrop_.reset();
        changes_.reset();
        DesktopTest::TearDown();
    }

    // The grid and, below it, the peek list, once both show; their windows' frames on the root.
    std::optional<std::pair<FloatingWindows::Shown, FloatingWindows::Shown>> openPanels()
    {
        if (!program_->openSwitcher(desktop(), *receiver_)) {
            ADD_FAILURE() << "Super+Tab did not show the panel";
            return std::nullopt;
        }
        QList<FloatingWindows::Shown> shown;
        // The list may appear later than the grid, so the windows are read afresh on each try
        // until there are exactly two.
        if (!desktop().waitUntil([&] {
                shown = FloatingWindows(desktop().x(), program_->pid()).shown();
                return shown.size() == 2;
            })) {
            ADD_FAILURE() << "the peek list did not show beside the grid";
            return std::nullopt;
        }
        // The windows come in no order relied on here; the smaller top edge identifies the grid.
        std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.frame.top() < b.frame.top(); });
        return std::make_pair(shown[0], shown[1]);
    }

    // Where a window takes the pointer, on the root: the panel itself, without its shadow.
    QRect pointerArea(const FloatingWindows::Shown& window)
    {
        Connection& c = desktop().x();
        platform::x11::XReply<xcb_shape_get_rectangles_reply_t> reply(xcb_shape_get_rectangles_reply(
            c.xcb(), xcb_shape_get_rectangles(c.xcb(), window.id, XCB_SHAPE_SK_INPUT), nullptr));
        if (!reply)
            return {};
        // Starts as a null rectangle, which a union ignores, so the result is the bounding box of
        // all parts. A failed request or an empty shape gives an empty area.
        QRect area;
        const xcb_rectangle_t* parts = xcb_shape_get_rectangles_rectangles(reply.get());
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
            area |= QRect(parts[i].x, parts[i].y, parts[i].width, parts[i].height);
        // Shape rectangles are relative to the window. A part at 20,20 in a window at 100,200 lies
        // at 120,220 on the root.
        return area.translated(window.frame.topLeft());
    }

    // Absent means the property is not set, which differs from a property that is set but holds no
    // values.
    std::optional<QList<uint32_t>> blurRegion(xcb_window_t window)
    {
        Connection& c = desktop().x();
        platform::x11::XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c.xcb(), xcb_get_property(c.xcb(), false, window, c.atom("_KDE_NET_WM_BLUR_BEHIND_REGION"), XCB_ATOM_CARDINAL, 0, 4096),
            nullptr));
        if (!reply || reply->type == XCB_ATOM_NONE)
            return std::nullopt;
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes and each value takes four: 16 bytes give four values, one
        // rectangle of x, y, width and height.
        return QList<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }

    QRgb pixel(const QPoint& at) { return ScreenPixels::at(desktop().x(), at); }

    std::unique_ptr<ScreenChanges> changes_;
    std::unique_ptr<ChildProcess> compositor_;
    std::unique_ptr<ChildProcess> terminal_;
    std::unique_ptr<KeyReceiver> receiver_;
    std::unique_ptr<RunningProgram> program_;
    std::unique_ptr<ScreenPixels::Backdrop> backdrop_;
};

TEST_P(PanelLookDesktopTest, TheEdgeStandsApartFromLightAndDarkWindowsAndTheGlassShowsWhatIsBehind)
{
    const bool compositing = GetParam();
    const auto panels = openPanels();
    ASSERT_TRUE(panels);
    const auto [grid, list] = *panels;
    const QRect frame = pointerArea(grid);
    ASSERT_EQ(frame, grid.frame) << "the grid casts no shadow, so its window is the panel";

    // Middle of the left and of the bottom edge: the outermost pixel of the panel (and, to
    // show, the one inside it) against the backdrop a little outside. The corner lies outside
    // the rounded panel.
    const QPoint left(frame.left(), frame.center().y());
    // QRect::bottom() is the last row inside: top 100 and height 50 give 149. Adding to it steps
    // outside the panel, subtracting steps inwards.
    const QPoint bottom(frame.center().x(), frame.bottom());
    const QPoint body(frame.center().x(), frame.top() + 4);
    QHash<uint32_t, QRgb> bodies;
    // White comes again to show that the panel also follows a change back from dark; its sample
    // replaces the first one under the same key.
    for (const uint32_t backdrop : {kWhite, kDark, kWhite}) {
        SCOPED_TRACE(describe(backdrop).toStdString());
        backdrop_->paint(backdrop);
        QString seen;
        const bool shown = desktop().waitUntil([&] {
            const QRgb behind = pixel(left - QPoint(4, 0));
            const QRgb corner = pixel(frame.topLeft());
            seen = QStringLiteral("behind %1, left edge %2 %3, bottom edge %4 %5, corner %6")
                       .arg(describe(behind), describe(pixel(left)), describe(pixel(left + QPoint(1, 0))),
                            describe(pixel(bottom)), describe(pixel(bottom - QPoint(0, 1))), describe(corner));
            // The exact match outside the panel proves that the new backdrop has arrived, so the
            // edges are not judged against the previous colour.
            return difference(behind, backdrop) == 0 && difference(corner, backdrop) == 0
                   && difference(pixel(left), behind) >= kVisible && difference(pixel(bottom), behind) >= kVisible;
        });
        EXPECT_TRUE(shown) << seen.toStdString();
        bodies.insert(backdrop, pixel(body));
    }
    // With a compositor the glass lets the backdrop through; without one the panel is opaque.
    EXPECT_EQ(difference(bodies.value(kWhite), bodies.value(kDark)) >= kVisible / 2, compositing)
        << (describe(bodies.value(kWhite)) + QStringLiteral(" over white, ") + describe(bodies.value(kDark))
            + QStringLiteral(" over dark")).toStdString();

    const auto blur = blurRegion(grid.id);
    EXPECT_EQ(blur.has_value(), compositing) << "the blur behind the glass is asked only of a compositor";
    if (blur) {
        ASSERT_FALSE(blur->isEmpty());
        // The loop below reads four values at a time and would run past the end of an incomplete
        // group.
        ASSERT_EQ(blur->size() % 4, 0);
        QRect covered;
        for (qsizetype i = 0; i < blur->size(); i += 4)
            covered |= QRect(int((*blur)[i]), int((*blur)[i + 1]), int((*blur)[i + 2]), int((*blur)[i + 3]));
        // Only the extent is compared, in window coordinates. Parts 0,10 300x80 and 10,0 280x100
        // unite to 0,0 300x100, so a region that leaves out the corners passes too.
        EXPECT_EQ(covered, QRect(QPoint(), frame.size()));
    }
}

TEST_P(PanelLookDesktopTest, ThePeekListCastsItsShadowOnWhatLiesBehindItWhereACompositorBlendsIt)
{
    const bool compositing = GetParam();
    const auto panels = openPanels();
    ASSERT_TRUE(panels);
    const auto list = panels->second;
    const QRect frame = pointerArea(list);
    ASSERT_FALSE(frame.isEmpty());
    // Growing the panel by one pixel on each side makes the check fail when window and panel
    // coincide, and pass only if the window reaches further on all four sides.
    EXPECT_EQ(list.frame.contains(frame.adjusted(-1, -1, 1, 1)), compositing)
        << "the list's window reaches beyond the list for its shadow only with a compositor";
    ASSERT_TRUE(blurRegion(list.id).has_value() == compositing);

    // Just below the list, and well away from it, over a white backdrop.
    const QPoint under(frame.center().x(), frame.bottom() + 4);
    // Measured from the window's bottom rather than the panel's, so it lies past any shadow the
    // window can hold.
    const QPoint away(frame.center().x(), list.frame.bottom() + 8);
    QString seen;
    EXPECT_TRUE(desktop().waitUntil([&] {
        const QRgb shade = pixel(under), clear = pixel(away);
        seen = QStringLiteral("under %1, away %2").arg(describe(shade), describe(clear));
        // The clear point must be pure white in both runs; the point near the list must be visibly
        // darkened with picom and stay below the threshold without it.
        return difference(clear, kWhite) == 0 && (difference(shade, kWhite) >= kVisible) == compositing;
    })) << seen.toStdString();
}

// Bool() yields false and true; the lambda names the runs in the test output instead of numbering
// them.
INSTANTIATE_TEST_SUITE_P(Compositor, PanelLookDesktopTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Picom" : "NoCompositor"; });
