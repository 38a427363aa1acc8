/*
 * Carries out the commands given on the selected row: close, minimize, hide, quit, open a tab and
 * pin. Closing a window, minimizing, hiding and quitting first record the window or process as
 * suppressed, then act on it, then call dropFromSession() with a rule that says which rows go.
 * Closing a tab and opening one finish later in a callback, so they keep an identifier that blocks
 * repeats until the answer arrives.
 */
#include "switcher/controller/SwitcherController.h"

#include "browser/BrowserNavigationActions.h"
#include "browser/ChromeSwitchUnit.h"
#include "browser/SidebarSources.h"
#include "platform/workspace/Workspace.h"
#include "switcher/CandidateBlocks.h"
#include "windows/WindowCommands.h"

#include <QUuid>

namespace {

// Finder is never quit from the switcher.
const QString finderBundle = QStringLiteral("com.apple.finder");

// The rules copy the value they compare, so they do not depend on the item they were made from.
SwitcherController::RowTest identityRule(const WindowItem& item)
{
    return [id = item.switchID()](const WindowItem& row) { return row.switchID() == id; };
}

// Matches by window id, so tab and group rows that carry the same id match as well. Application
// tiles are exempt, even those built from that window.
SwitcherController::RowTest windowRule(const WindowItem& item)
{
    return [window = item.id](const WindowItem& row) { return !row.representsApp && row.id == window; };
}

SwitcherController::RowTest processRule(const WindowItem& item)
{
    return [pid = item.pid](const WindowItem& row) { return row.pid == pid; };
}

} // namespace

void SwitcherController::closeSelected()
{
    const std::optional<WindowItem> item = selectedItem();
    if (!item || item->representsApp)
        return;
    if (!item->browserTarget) {
        // Suppressed before dropFromSession(), because that calls candidates(), which could
        // otherwise pick this window for a tile again.
        suppressedWindows_.insert(item->id);
        WindowCommands::close(*item);
        dropFromSession(windowRule(*item));
        return;
    }
    const BrowserNavigationTarget& target = *item->browserTarget;
    if (target.kind == BrowserNavigationTarget::Kind::group || target.open || SidebarSources::supports(item->bundleID)) {
        beep();
        return;
    }
    const QString id = item->switchID();
    if (closingTargets_.contains(id))
        return;
    // The row stays until the browser answers, and a second command on the same tab meanwhile
    // returns early. The id is freed on failure too, so the tab can be tried again.
    closingTargets_.insert(id);
    BrowserNavigationActions::shared().closeTab(*item, weakly([id, row = *item](SwitcherController& self, bool closed) {
        self.closingTargets_.remove(id);
        if (closed) {
            self.dropFromSession(identityRule(row));
        } else {
            beep();
        }
    }));
}

void SwitcherController::minimizeSelected()
{
    const std::optional<WindowItem> item = selectedItem();
    if (!item || item->representsApp)
        return;
    suppressedWindows_.insert(item->id);
    WindowCommands::minimize(*item);
    dropFromSession(windowRule(*item));
}

void SwitcherController::hideSelectedApp()
{
    const std::optional<WindowItem> item = selectedItem();
    if (!item)
        return;
    platform::Workspace& workspace = platform::Workspace::shared();
    // Checked before suppressing, so a process that has already ended is not entered in
    // suppressedPIDs_.
    if (!workspace.runningApplication(item->pid))
        return;
    suppressedPIDs_.insert(item->pid);
    workspace.hide(item->pid);
    dropFromSession(processRule(*item));
}

void SwitcherController::quitSelectedApp()
{
    const std::optional<WindowItem> item = selectedItem();
    if (!item || item->bundleID == finderBundle)
        return;
    platform::Workspace& workspace = platform::Workspace::shared();
    const std::optional<platform::RunningApplication> application = workspace.runningApplication(item->pid);
    // The row may lack a bundle identifier, so the running application's own one is tested as
    // well.
    if (!application || application->bundleIdentifier == finderBundle)
        return;
    // Quitting takes two commands on the same row. If the first is on pid 410 and the next on pid
    // 522, the second merely replaces the pending quit, and a third on 522 terminates that
    // process.
    if (pendingQuit_ && pendingQuit_->target == item->switchID() && pendingQuit_->pid == item->pid) {
        pendingQuit_.reset();
        suppressedPIDs_.insert(item->pid);
        workspace.terminate(item->pid);
        dropFromSession(processRule(*item));
        return;
    }
    stopRepeat();
    pendingQuit_ = PendingQuit{item->switchID(), item->pid, item->appName};
    refreshPanel();
}

void SwitcherController::newTabSelected()
{
    if (newTabRequest_)
        return;
    const std::optional<WindowItem> item = selectedItem();
    if (!item || !ChromeSwitchUnits::supports(item->bundleID) || item->isFake || item->representsApp)
        return;
    stopRepeat();
    pendingQuit_.reset();
    refreshPanel();
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The token ties the answer to this request: an answer that arrives after newTabRequest_ was
    // cleared or replaced does nothing.
    newTabRequest_ = token;
    newTabReleased_ = false;
    BrowserNavigationActions::shared().newTab(
        *item, weakly([token](SwitcherController& self, const std::optional<WindowItem>& newRow) {
            if (self.newTabRequest_ != token)
                return;
            // Read before the reset below clears it. When no new row came back, a released request
            // commits the current selection, while an unreleased one leaves the session as it is.
            const bool released = self.newTabReleased_;
            self.newTabRequest_.reset();
            self.newTabReleased_ = false;
            if (!newRow) {
                if (released)
                    self.commit();
                return;
            }
            self.end();
            self.noteVisit(*newRow);
            BrowserNavigationActions::shared().activate(*newRow);
        }));
}

void SwitcherController::togglePinSelectedApp()
{
    if (!session_ || selected_ < 0 || selected_ >= int(session_->size()) || !(*session_)[size_t(selected_)].bundleID) {
        beep();
        return;
    }
    const QString bundle = *(*session_)[size_t(selected_)].bundleID;
    stopRepeat();
    QStringList pins = pinnedApps();
    const qsizetype existing = pins.indexOf(bundle);
    // Unpinning removes the entry and pinning appends it, so toggling A twice in the list A, B
    // gives B, A.
    if (existing >= 0) {
        pins.removeAt(existing);
    } else {
        pins.append(bundle);
    }
    setPinnedApps(pins);
    refreshPanel();
}

// Takes the rows that match the test out of the session, out of tile members and out of an open
// peek, and corrects the selection for what was removed. The switch ids of matching rows go into
// dropped_. Without a session it does nothing.
void SwitcherController::dropFromSession(const RowTest& test)
{
    if (!session_)
        return;
    const Rows& tiles = *session_;
    for (const WindowItem& tile : tiles) {
        if (tile.peekMembers.empty()) {
            if (test(tile))
                dropped_.insert(tile.switchID());
            continue;
        }
        for (const WindowItem& member : tile.peekMembers) {
            if (test(member))
                dropped_.insert(member.switchID());
        }
    }
    // Tiles removed ahead of the selection shift it left. With five tiles, index 3 selected and
    // tiles 1 and 3 removed, one removal lies before it, so the selection becomes 2, which is the
    // former tile 4. The clamp further down keeps it inside the shorter list.
    const int before = std::min(selected_, int(tiles.size()));
    const int removedBefore = int(std::count_if(tiles.begin(), tiles.begin() + std::max(before, 0), test));

    Rows kept;
    for (const WindowItem& tile : tiles) {
        if (test(tile))
            continue;
        if (tile.peekMembers.empty()) {
            kept.push_back(tile);
            continue;
        }
        Rows members;
        for (const WindowItem& member : tile.peekMembers) {
            if (!test(member))
                members.push_back(member);
        }
        if (members.empty())
            continue;
        // The first surviving member becomes the tile. If A goes from A, B, C, then B carries B
        // and C; if B goes as well, C stands alone with no members.
        WindowItem replacement = members.front();
        replacement.peekMembers = members.size() > 1 ? members : Rows();
        kept.push_back(std::move(replacement));
    }

    if (peekSession_) {
        // Removal shifts the indexes, so the selected row is remembered by its switch id and
        // looked up again afterwards.
        std::optional<QString> selectedRow;
        if (peekSelected_ >= 0 && peekSelected_ < int(peekSession_->size()))
            selectedRow = (*peekSession_)[size_t(peekSelected_)].switchID();
        Rows remaining;
        for (const WindowItem& row : *peekSession_) {
            if (test(row)) {
                dropped_.insert(row.switchID());
            } else {
                remaining.push_back(row);
            }
        }
        peekSession_ = std::move(remaining);
        for (int index = 0; selectedRow && index < int(peekSession_->size()); ++index) {
            if ((*peekSession_)[size_t(index)].switchID() == *selectedRow) {
                peekSelected_ = index;
                break;
            }
        }
    }
    // The reference tiles leads into session_, so this assignment has to follow the last read
    // through it.
    session_ = kept;
    if (peekSession_) {
        // The peek stays open only while a kept tile has the parent's block key; without a stored
        // key it collapses.
        const bool parentStays = peekParentKey_ && std::any_of(kept.begin(), kept.end(), [&](const WindowItem& tile) {
            return CandidateBlocks::blockKey(tile) == *peekParentKey_;
        });
        if (!parentStays)
            collapsePeek();
    }
    selected_ = std::min(std::max(int(kept.size()) - 1, 0), std::max(selected_ - removedBefore, 0));
    // An empty session does not end the switcher by itself: cancel() runs only when candidates()
    // has nothing to offer either.
    if (!kept.empty() || !candidates().empty()) {
        mergeSession();
    } else {
        cancel();
    }
}
