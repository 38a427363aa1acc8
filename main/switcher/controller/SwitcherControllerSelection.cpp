/*
 * Moves the switcher's selection and carries out the choice. Steps go through the tiles or the
 * peek rows, and a new tile index is stored in select(), which drops pending work first. Held keys
 * re-arm one-shot timers that end once the key is up. commit() reads the selected item, ends the
 * session, records the visit and then activates the item, leaving observedFront_ and pendingTab_
 * behind so that observeFront() does not count the same switch again.
 */
#include "switcher/controller/SwitcherController.h"

#include "browser/BrowserNavigationActions.h"
#include "platform/keytaps/TapHost.h"
#include "switcher/HotkeyTap.h"
#include "windows/WindowStore.h"

#include <algorithm>

namespace {

// Lower bounds of the held-key repeat, whatever the system's key-repeat setting says.
constexpr platform::Seconds minimumRepeatDelay = 0.15;
constexpr platform::Seconds minimumRepeatInterval = 0.05;
// How long a commit waits to see its item in front before other front items count again.
constexpr platform::Seconds committedFrontWait = 1.0;

// The system's values apply when they are slower than the bounds: an interval of 0.03 becomes
// 0.05, while 0.09 stays.
platform::KeyRepeatRate repeatRate()
{
    const platform::KeyRepeatRate system = platform::TapHost::shared().keyRepeat();
    return {std::max(minimumRepeatDelay, system.delay), std::max(minimumRepeatInterval, system.interval)};
}

platform::Queue& mainQueue() { return platform::Dispatcher::shared().main(); }

// In C++ the result of % keeps the sign of the dividend, so count is added before the second %:
// with 5 items, -1 gives 4 and 5 gives 0. count must not be zero; callers check for an empty list
// first.
int wrapped(int index, int count) { return (count + index % count) % count; }

// A lost key-up must not keep a repeat going: each one ends once its key is no longer down.
bool isHeld(int64_t key) { return platform::TapHost::shared().isKeyDown(key); }

} // namespace

void SwitcherController::stepTiles(int direction)
{
    if (!session_ || session_->empty())
        return;
    const int count = int(session_->size());
    if (!searchQuery_) {
        select(wrapped(selected_ + direction, count));
        return;
    }
    // During a search, tiles that cannot be selected are passed over. The last round, k == count,
    // comes back to the current tile, so the loop ends even if nothing else qualifies, and
    // select() ignores an unchanged index.
    for (int k = 1; k <= count; ++k) {
        const int index = wrapped(selected_ + k * direction, count);
        if (canSelectSearchApp(index)) {
            select(index);
            return;
        }
    }
}

// The first press opens a session through begin() without stepping; later presses move by one
// tile. The repeat may be armed before the session exists, because its callback looks at session_
// when it fires.
void SwitcherController::tab(bool backward, bool verifyModifier, bool repeats, SessionNumber session)
{
    if (repeats) {
        startRepeat();
    } else {
        stopRepeat();
    }
    if (!session_) {
        sessionNumber_ = session;
        begin(backward);
        if (verifyModifier && HotkeyTap::shared().shouldCommitOnRelease())
            commit();
        return;
    }
    stepTiles(backward ? -1 : 1);
}

void SwitcherController::select(int index)
{
    if (searchQuery_) {
        if (!canSelectSearchApp(index) || index == selected_)
            return;
        selected_ = index;
        refreshPanel();
        return;
    }
    if (!session_ || index < 0 || index >= int(session_->size()) || index == selected_)
        return;
    // Remembered before the reset, since it decides how the panel catches up: a full refresh after
    // a pending quit, otherwise a scheduled peek.
    const bool quitWasPending = pendingQuit_.has_value();
    pendingQuit_.reset();
    BrowserNavigationActions::shared().cancelPending();
    // selectedItem() prefers a peek row to the tile, so a peek left open here would let commit()
    // take a row of the former tile.
    collapsePeek();
    selected_ = index;
    panel_->setSelected(index);
    if (quitWasPending) {
        refreshPanel();
    } else {
        schedulePeek();
    }
}

void SwitcherController::moveHorizontal(int delta) { stepTiles(delta); }

void SwitcherController::step(int delta) { stepTiles(delta); }

void SwitcherController::stepRow(int delta, bool wraps)
{
    if (!peekSession_ || peekSession_->empty())
        return;
    const int count = int(peekSession_->size());
    // With 4 rows and row 3 selected, a delta of 1 leads to row 0 when wrapping and stays at row 3
    // otherwise.
    const int target = peekSelected_ + delta;
    selectPeek(wraps ? wrapped(target, count) : std::clamp(target, 0, count - 1));
}

void SwitcherController::startRepeat()
{
    stopRepeat();
    scheduleTabRepeat(repeatRate().delay);
}

void SwitcherController::scheduleTabRepeat(platform::Seconds delay)
{
    repeatTimer_ = mainQueue().asyncAfter(delay, weakly([](SwitcherController& self) {
        if (!self.session_) {
            self.repeatTimer_.reset();
            return;
        }
        self.repeatStep();
        // repeatStep() clears repeatTimer_ through stopRepeat() once Tab is up, so an empty timer
        // here means that the chain must not be armed again.
        if (self.repeatTimer_)
            self.scheduleTabRepeat(repeatRate().interval);
    }));
}

void SwitcherController::repeatStep()
{
    if (!session_ || !isHeld(HotkeyTap::Key::tab)) {
        stopRepeat();
        return;
    }
    // Shift is read at each repeat, so pressing or releasing it while Tab is held turns the
    // direction around.
    const bool shiftHeld = platform::TapHost::shared().currentFlags() & platform::ModifierFlag::shift;
    stepTiles(shiftHeld ? -1 : 1);
}

void SwitcherController::stopRepeat()
{
    if (repeatTimer_)
        repeatTimer_->cancel();
    repeatTimer_.reset();
}

// Waits out the delay before calling step for the first time, then hands over to
// scheduleArrowRepeat(). A session closed during this first wait ends the repeat, whereas later
// rounds merely skip the step.
void SwitcherController::repeatArrow(int64_t key, std::function<void()> step)
{
    stopArrowRepeat();
    arrowRepeatTimer_ = mainQueue().asyncAfter(repeatRate().delay, weakly([key, step](SwitcherController& self) {
        if (!self.session_ || !isHeld(key)) {
            self.arrowRepeatTimer_.reset();
            return;
        }
        step();
        self.scheduleArrowRepeat(key, step);
    }));
}

void SwitcherController::scheduleArrowRepeat(int64_t key, std::function<void()> step)
{
    // Keeps firing until stopped or the key is up, stepping only while a session is open.
    arrowRepeatTimer_ = mainQueue().asyncAfter(repeatRate().interval, weakly([key, step](SwitcherController& self) {
        if (!isHeld(key)) {
            self.arrowRepeatTimer_.reset();
            return;
        }
        if (self.session_)
            step();
        self.scheduleArrowRepeat(key, step);
    }));
}

void SwitcherController::stopArrowRepeat()
{
    if (arrowRepeatTimer_)
        arrowRepeatTimer_->cancel();
    arrowRepeatTimer_.reset();
}

// A valid peek row wins over the tile it belongs to. A fake or History tile yields nothing, and so
// does a search whose tile cannot be selected.
std::optional<WindowItem> SwitcherController::selectedItem() const
{
    if (searchQuery_ && !canSelectSearchApp(selected_))
        return std::nullopt;
    if (peekSession_ && peekSelected_ >= 0 && peekSelected_ < int(peekSession_->size()))
        return (*peekSession_)[peekSelected_];
    if (session_ && selected_ >= 0 && selected_ < int(session_->size())) {
        const WindowItem& tile = (*session_)[selected_];
        if (!tile.isFake && !tile.isHistory)
            return tile.activationItem();
    }
    return std::nullopt;
}

void SwitcherController::commit()
{
    // While a new-tab request is open, the release is merely noted and the session stays as it is.
    if (newTabRequest_) {
        newTabReleased_ = true;
        return;
    }
    // This is a copy taken before end(), so the steps below do not depend on the session's rows.
    const std::optional<WindowItem> item = selectedItem();
    end();
    if (!item)
        return;
    if (item->representsApp) {
        activateApplication(item->pid);
        return;
    }
    noteVisit(*item);
    const std::optional<WindowItem> frontTab = frontTabOf(*item);
    if (frontTab)
        noteVisit(*frontTab);
    const WindowItem& front = frontTab ? *frontTab : *item;
    // Written ahead of the activation: when observeFront() later sees this identity in front, it
    // finds it already observed and notes no second visit.
    observedFront_ = front.switchID();
    forgetDerivedState();
    // After a commit at 10.0, observeFront() ignores other front items until 11.0, unless this one
    // shows up sooner and ends the wait.
    pendingTab_ = PendingFront{front.switchID(), platform::Dispatcher::shared().clock().wall() + committedFrontWait};
    const auto window = std::find_if(items_.begin(), items_.end(), [&](const WindowItem& row) { return row.id == item->id; });
    if (window != items_.end()) {
        // The process's windows change order, and with them its place rows.
        placeCandidates_.remove(window->pid);
        // Moves the row to the front and keeps the order of the rest: choosing C in A, B, C gives
        // C, A, B. The pid has to be read before this, as the iterator may then point at another
        // row.
        std::rotate(items_.begin(), window, window + 1);
    }
    WindowStore::shared().noteActivated(item->id);
    BrowserNavigationActions::shared().activate(*item);
}

// Finds the tab that stands for a plain window or a tab group: the active one, or else the first.
// A group considers its own tabs alone. An item that already names another kind of target gives
// nothing, and commit() then uses the item itself.
std::optional<WindowItem> SwitcherController::frontTabOf(const WindowItem& item) const
{
    const bool isGroup = item.browserTarget && item.browserTarget->kind == BrowserNavigationTarget::Kind::group;
    if ((item.browserTarget && !isGroup) || !supportsTabs(item.bundleID))
        return std::nullopt;
    // Only the window's own process's snapshot describes its tabs; a reused window
    // number may still carry another process's snapshot.
    const auto snapshot = navigationByWindow_.constFind(item.id);
    if (snapshot == navigationByWindow_.constEnd() || snapshot->pid != item.pid)
        return std::nullopt;
    const BrowserNavigationTarget* chosen = nullptr;
    for (const BrowserNavigationTarget& target : snapshot->targets) {
        if (target.kind != BrowserNavigationTarget::Kind::tab)
            continue;
        if (isGroup && target.groupToken != item.browserTarget->token)
            continue;
        if (target.active) {
            chosen = &target;
            break;
        }
        if (!chosen)
            chosen = &target;
    }
    if (!chosen)
        return std::nullopt;
    WindowItem copy = item;
    copy.browserTarget = *chosen;
    return copy;
}

void SwitcherController::cancel() { end(); }

void SwitcherController::cancelIfOutsidePanels(QPointF point)
{
    // Frames include their minimum edges and exclude their maximum edges.
    auto inside = [&](const QRectF& frame) {
        return point.x() >= frame.left() && point.x() < frame.right() && point.y() >= frame.top() &&
               point.y() < frame.bottom();
    };
    if (!session_ || inside(panel_->frame()))
        return;
    // The peek's frame counts only while the peek is visible; a point where a hidden one lies
    // still cancels.
    if (peekPanel_->isVisible() && inside(peekPanel_->frame()))
        return;
    end();
}
