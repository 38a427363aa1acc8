/*
 * Builds the accessibility elements of one browser window and keeps them in step with a small
 * model of its tabs and groups. `items_` holds the top level of the strip, `tabs_` lists the tabs
 * with their plain titles, and the element is the handle that joins the two. Adding, closing and
 * collapsing change the model first and then call `layOut`, which rewrites the strip's children
 * from it. Selection is kept apart in `selected_`, and `select` turns a change of it into
 * attributes, notifications and the window title.
 */
#include "support/SimTabStrip.h"

namespace {

using platform::AXError;
using platform::Element;

const QString role = QStringLiteral("AXRole");
const QString children = QStringLiteral("AXChildren");
const QString valueChanged = QStringLiteral("AXValueChanged");

} // namespace

SimTabStrip::SimTabStrip(platform::sim::SimDesktop& desktop, pid_t pid, uint32_t window)
    : desktop_(desktop), pid_(pid), number_(window)
{
    // The window reads "New Tab - Chromium" until a tab is selected.
    window_ = desktop_.openWindow(pid, window, {.title = windowTitle(QStringLiteral("New Tab"))});
    const Element toolbar = desktop_.addElement(pid, QStringLiteral("toolbar:%1").arg(window), {{role, QStringLiteral("AXToolbar")}});
    strip_ = desktop_.addElement(pid, QStringLiteral("strip:%1").arg(window), {{role, QStringLiteral("AXTabGroup")}});
    const Element holder = desktop_.addElement(
        pid, QStringLiteral("tabs:%1").arg(window), {{role, QStringLiteral("AXGroup")}, {children, QList<Element>{strip_}}});
    desktop_.setAttribute(window_, children, QList<Element>{toolbar, holder});
    layOut();
}

QString SimTabStrip::windowTitle(const QString& tabTitle) { return tabTitle + QStringLiteral(" - Chromium"); }

Element SimTabStrip::makeTab(const Tab& tab)
{
    // Pinning shows only in this label; `tabs_` keeps the plain title, so the window title of a
    // pinned tab has no suffix.
    const QString label = tab.pinned ? tab.title + QStringLiteral(" - Pinned") : tab.title;
    QHash<QString, platform::AXValue> attributes{{role, QStringLiteral("AXRadioButton")},
                                                 {QStringLiteral("AXSubrole"), QStringLiteral("AXTabButton")},
                                                 {QStringLiteral("AXDescription"), label},
                                                 {QStringLiteral("AXValue"), false}};
    if (tab.url)
        attributes.insert(QStringLiteral("AXURL"), QUrl(*tab.url));
    const Element element = desktop_.addElement(pid_, QStringLiteral("tab:%1:%2").arg(number_).arg(tab.title), attributes);
    // The handler captures `this`, so the strip must stay at one address for as long as the
    // desktop can call it.
    desktop_.onAction(element, QStringLiteral("AXPress"), [this, element] {
        select(element);
        return AXError::success;
    });
    Item item;
    item.element = element;
    item.title = tab.title;
    tabs_.append(item);
    return element;
}

Element SimTabStrip::addTab(const Tab& tab)
{
    const Element element = makeTab(tab);
    items_.append(tabs_.last());
    layOut();
    // A loose tab added while nothing is selected becomes the selected one. `addGroup` has no such
    // step, so a strip of groups alone starts without a selected tab.
    if (!selected_)
        select(element);
    return element;
}

Element SimTabStrip::addGroup(const QString& name, const QList<Tab>& tabs, bool collapsed)
{
    Item header;
    header.isHeader = true;
    header.groupName = name;
    header.collapsed = collapsed;
    for (const Tab& tab : tabs)
        header.members.append(makeTab(tab));
    header.element = desktop_.addElement(pid_, QStringLiteral("group:%1:%2").arg(number_).arg(name),
                                         {{role, QStringLiteral("AXTabGroup")}});
    desktop_.setAttribute(header.element, QStringLiteral("AXDescription"), headerLabel(header));
    const Element element = header.element;
    // The handlers look the header up by its element at each call, because a pointer into `items_`
    // could dangle once the list grows or shrinks. The value must be a bool, and its sense is the
    // reverse of `collapsed`: setting true opens the group.
    desktop_.onSet(element, QStringLiteral("AXExpanded"), [this, element](const platform::AXValue& value) {
        const bool* expanded = std::get_if<bool>(&value);
        if (!expanded)
            return AXError::illegalArgument;
        setCollapsed(*itemOf(element), !*expanded);
        return AXError::success;
    });
    desktop_.onAction(element, QStringLiteral("AXPress"), [this, element] {
        Item& item = *itemOf(element);
        setCollapsed(item, !item.collapsed);
        return AXError::success;
    });
    items_.append(header);
    layOut();
    return element;
}

QString SimTabStrip::headerLabel(const Item& header) const
{
    const QString count = QStringLiteral("%1 %2").arg(header.members.size()).arg(header.members.size() == 1 ? "tab" : "tabs");
    // The two-argument form of `arg` fills both places in one pass, so a group name that contains
    // %2 is left as it is. An open group named Work with one tab gives "Group “Work” - 1 tab -
    // Expanded".
    QString label = header.groupName.isEmpty() ? QStringLiteral("Unnamed group - ") + count
                                               : QStringLiteral("Group “%1” - %2").arg(header.groupName, count);
    return label + (header.collapsed ? QStringLiteral(" - Collapsed") : QStringLiteral(" - Expanded"));
}

void SimTabStrip::setCollapsed(Item& header, bool collapsed)
{
    header.collapsed = collapsed;
    desktop_.setAttribute(header.element, QStringLiteral("AXDescription"), headerLabel(header));
    layOut();
}

// With a tab A, a group G of B and C, and a tab D, the strip is A, G, D while G is collapsed and
// A, G, B, C, D once it is expanded.
void SimTabStrip::layOut()
{
    QList<Element> strip;
    for (const Item& item : std::as_const(items_)) {
        strip.append(item.element);
        if (item.isHeader && !item.collapsed)
            strip.append(item.members);
    }
    desktop_.setAttribute(strip_, children, strip);
}

// The pointer is good only until items are next added to or removed from `items_`. Null means that
// no top-level item has this element, which is also the answer for a tab inside a group.
SimTabStrip::Item* SimTabStrip::itemOf(const Element& element)
{
    for (Item& item : items_) {
        if (item.element == element)
            return &item;
    }
    return nullptr;
}

void SimTabStrip::select(const Element& tab)
{
    // Pressing the selected tab again changes nothing and posts nothing.
    if (selected_ == tab)
        return;
    const std::optional<Element> previous = selected_;
    selected_ = tab;
    if (previous) {
        // The old tab is switched off before the new one is switched on, so the attributes do not
        // show two selected tabs in between.
        desktop_.setAttribute(*previous, QStringLiteral("AXValue"), false);
        desktop_.post(*previous, valueChanged);
    }
    desktop_.setAttribute(tab, QStringLiteral("AXValue"), true);
    desktop_.post(tab, valueChanged);
    desktop_.post(window_, QStringLiteral("AXSelectedChildrenChanged"));
    for (const Item& known : std::as_const(tabs_)) {
        if (known.element == tab)
            desktop_.setTitle(number_, windowTitle(known.title));
    }
}

void SimTabStrip::close(const Element& tab)
{
    // The order has to be taken before the removal, since the tab's old position decides which
    // neighbour follows it.
    const QList<Element> before = tabs();
    items_.removeIf([&](const Item& item) { return item.element == tab; });
    for (Item& item : items_)
        item.members.removeAll(tab);
    tabs_.removeIf([&](const Item& item) { return item.element == tab; });
    layOut();
    desktop_.destroy(tab);
    if (selected_ == tab) {
        // Cleared first, or `select` would take the destroyed tab as the previous one and write to
        // it. With A, B and C, closing the selected B selects A, and closing a selected A selects
        // B; closing a lone tab leaves nothing selected.
        selected_.reset();
        const qsizetype at = before.indexOf(tab);
        if (at > 0)
            select(before[at - 1]);
        else if (before.size() > 1)
            select(before[1]);
    }
}

// Members of collapsed groups are included, so the neighbour chosen in `close` may be a tab that
// the strip does not show.
QList<Element> SimTabStrip::tabs() const
{
    QList<Element> list;
    for (const Item& item : items_) {
        if (item.isHeader)
            list.append(item.members);
        else
            list.append(item.element);
    }
    return list;
}

QList<Element> SimTabStrip::tabsOf(const Element& header) const
{
    for (const Item& item : items_) {
        if (item.element == header)
            return item.members;
    }
    return {};
}

bool SimTabStrip::isExpanded(const Element& header) const
{
    for (const Item& item : items_) {
        if (item.element == header)
            return !item.collapsed;
    }
    return false;
}
