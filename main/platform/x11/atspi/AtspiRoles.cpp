/*
 * Translates AT-SPI role numbers into AX role and subrole names, and sorts roles into groups that
 * reads treat alike. The functions share no state but one constant table, so they can be called in
 * any order. AtspiReader uses the groups to tell which parents are windows, which may hold
 * scrolled-out items, and which names lose an accelerator suffix.
 */
#include "platform/x11/atspi/AtspiRoles.h"

#include <QHash>

namespace platform::x11::atspi::AtspiRole {

namespace {
const QHash<int, QString>& roles()
{
    static const QHash<int, QString> table{
        {frame, QStringLiteral("AXWindow")},          {window, QStringLiteral("AXWindow")},
        {dialog, QStringLiteral("AXWindow")},         {panel, QStringLiteral("AXGroup")},
        {filler, QStringLiteral("AXGroup")},          {section, QStringLiteral("AXGroup")},
        {grouping, QStringLiteral("AXGroup")},        {landmark, QStringLiteral("AXGroup")},
        {splitPane, QStringLiteral("AXSplitGroup")},  {scrollPane, QStringLiteral("AXScrollArea")},
        {pageTabList, QStringLiteral("AXTabGroup")},  {pageTab, QStringLiteral("AXRadioButton")},
        {pushButton, QStringLiteral("AXButton")},     {toggleButton, QStringLiteral("AXButton")},
        {menu, QStringLiteral("AXMenu")},             {popupMenu, QStringLiteral("AXMenu")},
        {menuItem, QStringLiteral("AXMenuItem")},     {checkMenuItem, QStringLiteral("AXMenuItem")},
        {radioMenuItem, QStringLiteral("AXMenuItem")}, {tree, QStringLiteral("AXOutline")},
        {treeTable, QStringLiteral("AXOutline")},     {treeItem, QStringLiteral("AXRow")},
        {heading, QStringLiteral("AXHeading")},       {documentWeb, QStringLiteral("AXWebArea")},
        {link, QStringLiteral("AXLink")},             {staticText, QStringLiteral("AXStaticText")},
        {label, QStringLiteral("AXStaticText")},      {list, QStringLiteral("AXList")},
        {listBox, QStringLiteral("AXList")},          {application, QStringLiteral("AXApplication")},
    };
    return table;
}
} // namespace

QString axRole(int role)
{
    return roles().value(role, QStringLiteral("AXUnknown"));
}

QString axSubrole(int role, const QString& xmlRoles)
{
    if (role == pageTab)
        return QStringLiteral("AXTabButton");
    // Matches whole words between spaces: "region complementary" matches, "complementary-x" does
    // not.
    if (role == landmark && xmlRoles.split(QLatin1Char(' ')).contains(QLatin1String("complementary")))
        return QStringLiteral("AXLandmarkComplementary");
    // Empty means no subrole, which copySubrole answers with noValue.
    return {};
}

bool isWindow(int role)
{
    return role == frame || role == window || role == dialog;
}

// Also decides what a read pass brings for each child: name and description under these roles, the
// child's own children under others. A role added here loses that read-ahead of grandchildren.
bool scrollsItems(int role)
{
    return role == pageTabList || role == list || role == listBox || role == tree || role == treeTable;
}

bool namesAccelerator(int role)
{
    return role == pushButton || role == toggleButton || role == menuItem || role == checkMenuItem
           || role == radioMenuItem;
}

} // namespace platform::x11::atspi::AtspiRole
