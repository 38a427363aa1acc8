#pragma once

#include "desktop/support/ProgramAccessibility.h"

#include <functional>
#include <memory>
#include <optional>

class KeyReceiver;
class RunningProgram;
class VirtualDesktop;

// The running program's switcher as a person drives it: keys typed on the desktop, and what
// its panels show read as a screen reader reads them.
class ProgramPanel {
public:
    using Tiles = QList<ProgramAccessibility::Tile>;
    using List = ProgramAccessibility::List;

    // Null when the program's accessibility cannot be reached. `front` is the window in front
    // when a session opens.
    static std::unique_ptr<ProgramPanel> connect(VirtualDesktop& desktop, RunningProgram& program, KeyReceiver& front);

    bool shown();
    // Holds Super and presses Tab until the panel shows; Super stays down.
    bool open();
    void tap(int64_t key);
    // Types the letters of `text` (lower case and space only).
    void type(const QString& text);

    // Waits until the panel shows entries that `accepted` takes; absent (and a test failure
    // naming what it shows) when it does not in time.
    std::optional<Tiles> waitForTiles(const std::function<bool(const Tiles&)>& accepted);
    std::optional<Tiles> waitForSelection(int index);
    // Presses Tab until the entry of the application named `name` is selected.
    bool selectApplication(const QString& name);
    // Presses Tab until the grid's entry at `index` is selected.
    bool selectIndex(int index);
    // Moves the peek list's selection with the arrow keys onto the row whose name begins with
    // `name`, waiting for each step to show.
    bool selectRow(const QString& name);
    // Waits until one of the lists on screen (the grid or the peek list) is taken by `accepted`.
    std::optional<List> waitForList(const std::function<bool(const List&)>& accepted);

    static QString describe(const std::optional<Tiles>& tiles);
    static QString describe(const QList<List>& lists);

private:
    ProgramPanel(VirtualDesktop& desktop, RunningProgram& program, KeyReceiver& front,
                 std::unique_ptr<ProgramAccessibility> accessibility)
        : desktop_(desktop), program_(program), front_(front), accessibility_(std::move(accessibility))
    {
    }

    VirtualDesktop& desktop_;
    RunningProgram& program_;
    KeyReceiver& front_;
    std::unique_ptr<ProgramAccessibility> accessibility_;
};
