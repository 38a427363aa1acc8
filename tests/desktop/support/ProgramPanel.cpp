/*
 * Presses keys on the virtual desktop and reads the result back through the program's
 * accessibility tree, so a step counts as done only once the panel shows it. The selection methods
 * share one pattern: wait for a reading that has a selection, press one key, then wait for the
 * selection to move before pressing the next. Both kinds of wait keep their last reading, which
 * becomes the text of the test failure when time runs out. A session has to be open, with Super
 * held, before Tab moves anything.
 */
#include "desktop/support/ProgramPanel.h"

#include "desktop/support/RunningProgram.h"
#include "desktop/support/VirtualDesktop.h"
#include "desktopdriver/VirtualKeys.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace VirtualKeys;

std::unique_ptr<ProgramPanel> ProgramPanel::connect(VirtualDesktop& desktop, RunningProgram& program, KeyReceiver& front)
{
    auto accessibility = ProgramAccessibility::connect(program.pid());
    if (!accessibility)
        return nullptr;
    return std::unique_ptr<ProgramPanel>(new ProgramPanel(desktop, program, front, std::move(accessibility)));
}

bool ProgramPanel::shown() { return program_.panelShown(desktop_); }

bool ProgramPanel::open() { return program_.openSwitcher(desktop_, front_); }

// x() maps the virtual key to the code the desktop presses. Nothing is waited for here, so a
// caller that depends on the effect must wait for it itself.
void ProgramPanel::tap(int64_t key)
{
    desktop_.press(x(key));
    desktop_.release(x(key));
}

void ProgramPanel::type(const QString& text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char(' '))
            tap(kSpace);
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            tap(letter(c.toLatin1()));
        else
            ADD_FAILURE() << "no key for " << QString(c).toStdString();
    }
}

std::optional<ProgramPanel::Tiles> ProgramPanel::waitForTiles(const std::function<bool(const Tiles&)>& accepted)
{
    std::optional<Tiles> tiles;
    // The assignment inside the condition keeps the newest reading after the wait ends, whether it
    // was accepted or not. It is empty when no entries could be read, and then the predicate is
    // not called.
    desktop_.waitUntil([&] { return (tiles = accessibility_->shownTiles()) && accepted(*tiles); });
    // The wait's own result is not used, so the last reading is judged once more to tell success
    // from a timeout.
    if (tiles && accepted(*tiles))
        return tiles;
    ADD_FAILURE() << "the panel shows " << describe(tiles).toStdString();
    return std::nullopt;
}

std::optional<ProgramPanel::Tiles> ProgramPanel::waitForSelection(int index)
{
    return waitForTiles([&](const Tiles& tiles) { return ProgramAccessibility::selectedIndex(tiles) == index; });
}

bool ProgramPanel::selectApplication(const QString& name)
{
    const auto tiles = waitForTiles([](const Tiles& t) { return ProgramAccessibility::selectedIndex(t) >= 0; });
    if (!tiles)
        return false;
    // The first entry whose name begins with the given one wins. An absent name gives false
    // without a recorded failure, unlike a wait that times out.
    const auto target = std::find_if(tiles->begin(), tiles->end(), [&](const auto& t) { return t.name.startsWith(name); });
    return target != tiles->end() && selectIndex(int(target - tiles->begin()));
}

bool ProgramPanel::selectIndex(int index)
{
    const auto tiles = waitForTiles([](const Tiles& t) { return ProgramAccessibility::selectedIndex(t) >= 0; });
    if (!tiles || index < 0 || index >= tiles->size())
        return false;
    // Tab only goes forward, so the index wraps at the end: with 5 entries, going from 3 to 1
    // passes 4 and 0 and takes three presses. Waiting after each press keeps the expected index
    // and the panel in step. Nothing is pressed when the entry is already selected.
    for (int i = ProgramAccessibility::selectedIndex(*tiles); i != index; i = (i + 1) % int(tiles->size())) {
        tap(kTab);
        if (!waitForSelection((i + 1) % int(tiles->size())))
            return false;
    }
    return true;
}

bool ProgramPanel::selectRow(const QString& name)
{
    // Gives -1 for a list without such a row, which lets the predicates below tell the peek list
    // from another list on screen.
    const auto rowIndex = [&](const List& list) {
        const auto row = std::find_if(list.tiles.begin(), list.tiles.end(), [&](const auto& t) { return t.name.startsWith(name); });
        return row == list.tiles.end() ? -1 : int(row - list.tiles.begin());
    };
    auto list = waitForList([&](const List& l) { return rowIndex(l) >= 0 && ProgramAccessibility::selectedIndex(l.tiles) >= 0; });
    if (!list)
        return false;
    const int target = rowIndex(*list);
    // Steps towards the target without wrapping: from row 4 to row 2 it presses Up twice. The
    // index is advanced before the wait, so it names the row that should be selected next.
    for (int at = ProgramAccessibility::selectedIndex(list->tiles); at != target;) {
        const bool down = at < target;
        at += down ? 1 : -1;
        tap(down ? kDown : kUp);
        // Also asks that the row still stands at its first index; if the rows shift meanwhile, the
        // step is not accepted.
        const auto reached = waitForList([&](const List& l) { return rowIndex(l) == target && ProgramAccessibility::selectedIndex(l.tiles) == at; });
        if (!reached)
            return false;
    }
    return true;
}

std::optional<ProgramPanel::List> ProgramPanel::waitForList(const std::function<bool(const List&)>& accepted)
{
    QList<List> lists;
    std::optional<List> found;
    desktop_.waitUntil([&] {
        // Read afresh on each check and kept outside the lambda, so that a failure can name the
        // lists seen last.
        lists = accessibility_->shownLists();
        const auto match = std::find_if(lists.begin(), lists.end(), accepted);
        if (match != lists.end())
            found = *match;
        return found.has_value();
    });
    if (!found)
        ADD_FAILURE() << "the panels show " << describe(lists).toStdString();
    return found;
}

QString ProgramPanel::describe(const std::optional<Tiles>& tiles)
{
    if (!tiles)
        return QStringLiteral("no entries");
    QStringList names;
    // A star marks the selected entry, as in "Files | *Editor | Mail".
    for (const auto& t : *tiles)
        names.append((t.selected ? QStringLiteral("*") : QString()) + t.name);
    return names.join(QStringLiteral(" | "));
}

QString ProgramPanel::describe(const QList<List>& lists)
{
    QStringList texts;
    for (const List& list : lists)
        texts.append(QStringLiteral("[%1] ").arg(list.name) + describe(list.tiles));
    return texts.isEmpty() ? QStringLiteral("no lists") : texts.join(QStringLiteral("; "));
}
