#pragma once

#include <QString>

namespace platform::x11::atspi {

// The AT-SPI roles this layer tells apart (the numbers of the AT-SPI role enumeration).
namespace AtspiRole {
inline constexpr int checkMenuItem = 8;
inline constexpr int dialog = 16;
inline constexpr int filler = 20;
inline constexpr int frame = 23;
inline constexpr int label = 29;
inline constexpr int list = 31;
inline constexpr int menu = 33;
inline constexpr int menuItem = 35;
inline constexpr int pageTab = 37;
inline constexpr int pageTabList = 38;
inline constexpr int panel = 39;
inline constexpr int popupMenu = 41;
inline constexpr int pushButton = 43;
inline constexpr int radioMenuItem = 45;
inline constexpr int scrollPane = 49;
inline constexpr int splitPane = 53;
inline constexpr int toggleButton = 62;
inline constexpr int tree = 65;
inline constexpr int treeTable = 66;
inline constexpr int window = 69;
inline constexpr int application = 75;
inline constexpr int heading = 83;
inline constexpr int section = 85;
inline constexpr int link = 88;
inline constexpr int treeItem = 91;
inline constexpr int documentWeb = 95;
inline constexpr int listBox = 98;
inline constexpr int grouping = 99;
inline constexpr int landmark = 110;
inline constexpr int staticText = 116;

// The accessibility role an AT-SPI role stands for; "AXUnknown" for the roles not mapped.
QString axRole(int role);
// The subrole, or empty when the role has none. `xmlRoles` is the object's "xml-roles"
// attribute, which tells the kinds of landmark apart.
QString axSubrole(int role, const QString& xmlRoles);
// Windows: their frames stand for X windows.
bool isWindow(int role);
// Menu items and buttons, whose names carry the key that triggers them.
bool namesAccelerator(int role);
// Strips, lists and trees, which scroll their items out of sight when full.
bool scrollsItems(int role);
} // namespace AtspiRole

// The AT-SPI states this layer reads (bit numbers in GetState's two words).
namespace AtspiState {
inline constexpr int active = 1;
inline constexpr int defunct = 6;
inline constexpr int expandable = 9;
inline constexpr int expanded = 10;
inline constexpr int selected = 23;
inline constexpr int visible = 30;
} // namespace AtspiState

} // namespace platform::x11::atspi
