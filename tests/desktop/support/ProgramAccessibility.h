#pragma once

#include <QDBusConnection>
#include <QList>
#include <QStringList>
#include <QString>

#include <memory>
#include <optional>
#include <sys/types.h>

// What a screen reader learns from a program over the accessibility bus: here, the
// entries of the switcher panel that is showing.
class ProgramAccessibility {
public:
    struct Tile {
        QString name;
        bool selected = false;
        QString role;        // the role's name, as "push button"
        bool enabled = false;
        QStringList actions; // the names of its actions, in order
        QString path;        // its object on the program's connection
    };

    // The accessibility bus's address; absent when the session bus has none.
    static std::optional<QString> busAddress();
    // Null when the session bus has no accessibility bus.
    static std::unique_ptr<ProgramAccessibility> connect(pid_t pid);
    ~ProgramAccessibility();

    struct List {
        QString name;
        QList<Tile> tiles;
    };

    // The entries of the panel on screen, in order; absent while no panel is showing or
    // the program does not answer yet.
    std::optional<QList<Tile>> shownTiles();
    // Every list on screen, the grid and the peek list, with their names; empty while none
    // is showing or the program does not answer yet.
    QList<List> shownLists();
    // The index of the selected entry among `tiles`; -1 when none is.
    static int selectedIndex(const QList<Tile>& tiles);
    // Does the entry's first action, as a screen reader's user pressing it does.
    bool press(const Tile& tile);
    // The role's name of the program's object at `path`; empty when it has none.
    QString roleAt(const QString& path);
    // The texts of the status lines (live regions) of the windows on screen.
    QStringList liveRegionTexts();

private:
    struct Object {
        QString service;
        QString path;
    };
    ProgramAccessibility(QDBusConnection bus, pid_t pid) : bus_(std::move(bus)), pid_(pid) {}

    std::optional<QString> programService();
    std::optional<QList<Object>> children(const Object& object);
    QString roleName(const Object& object);
    QList<uint32_t> states(const Object& object);
    QString name(const Object& object);
    QStringList actionNames(const Object& object);
    std::optional<Object> showingList(const Object& object, int depth);
    QList<Tile> entries(const Object& list);

    QDBusConnection bus_;
    pid_t pid_;
    std::optional<QString> service_;
};

// What an entry is called before its kind and application: the title it shows.
inline QString titleOf(const ProgramAccessibility::Tile& tile) { return tile.name.section(QStringLiteral(", "), 0, 0); }

inline QStringList titlesOf(const QList<ProgramAccessibility::Tile>& tiles)
{
    QStringList titles;
    for (const auto& tile : tiles)
        titles.append(titleOf(tile));
    return titles;
}

// The grid names itself in the language of the interface; every other list is a peek list.
inline bool isGrid(const ProgramAccessibility::List& list)
{
    return list.name == QStringLiteral("Window Switcher") || list.name == QStringLiteral("ウィンドウの切り替え");
}
