/*
 * Finds the first tab group of a window and turns the labelled radio buttons in it into places, in
 * the order a depth-first walk meets them. The search and the walk share one deadline, so a slow
 * search leaves the walk less time. When time or budget runs out, the tabs gathered so far still
 * go to finish.
 */
#include "browser/SidebarWalk.h"

#include "windows/AX.h"

// Figma's open files: the radio buttons of the window's first tab group, without sections.
namespace SidebarWalk {

namespace {
const QString tabGroupRole = QStringLiteral("AXTabGroup");
const QString radioButtonRole = QStringLiteral("AXRadioButton");
const QString descriptionAttribute = QStringLiteral("AXDescription");
const QString titleAttribute = QStringLiteral("AXTitle");
const QString selectedAttribute = QStringLiteral("AXSelected");
const QString valueAttribute = QStringLiteral("AXValue");

class TabWalk {
public:
    TabWalk(const QList<BrowserNavigationTarget>& previous, const Readers& readers, const Deadline& deadline)
        : previous_(previous), readers_(readers), deadline_(deadline)
    {
    }

    void walk(const Element& element)
    {
        // One budget serves the whole recursion: once it or the time is spent, the remaining calls
        // return here without reading their element.
        if (!budget_.take(deadline_))
            return;
        if (readers_.role(element) != radioButtonRole) {
            for (const Element& child : readers_.children(element))
                walk(child);
            return;
        }
        // The title is asked for when the description cannot be read; a description that is
        // present but blank drops the button.
        std::optional<QString> label = readers_.string(element, descriptionAttribute);
        if (!label)
            label = readers_.string(element, titleAttribute);
        const QString text = trimmed(label);
        if (text.isEmpty())
            return;
        std::optional<platform::AXValue> selected = readers_.value(element, selectedAttribute);
        // Tests whether AXSelected gave a truth value, not whether it is true: a readable false
        // stands, and AXValue is consulted when there is none.
        if (!AX::truth(selected))
            selected = readers_.value(element, valueAttribute);
        BrowserNavigationTarget tab;
        tab.title = text;
        tab.element = element;
        // The size before the append is the tab's position, so a third tab named Draft falls back
        // to t2:Draft and files of the same name stay apart.
        tab.token = token(previous_, element, u't' + QString::number(targets.size()) + u':' + text);
        tab.active = isTrue(selected);
        tab.current = tab.active;
        targets.append(tab);
    }

    QList<BrowserNavigationTarget> targets;

private:
    // Held by reference: the list, the readers and the deadline must outlive the walk.
    const QList<BrowserNavigationTarget>& previous_;
    const Readers& readers_;
    const Deadline& deadline_;
    Budget budget_{SidebarSources::tabBarWalkBudget};
};
} // namespace

Targets tabBarScan(const Element& window, const QList<BrowserNavigationTarget>& previous, const Readers& readers)
{
    const Deadline deadline = Deadline::after(SidebarSources::scanDeadline);
    const std::optional<Element> tabGroup =
        firstInPassages(window, SidebarSources::tabGroupSearchBudget, deadline, readers,
                        [](const Element&, const std::optional<QString>& role) { return role == tabGroupRole; });
    if (!tabGroup)
        return std::nullopt;
    TabWalk tabs(previous, readers, deadline);
    tabs.walk(*tabGroup);
    return finish(tabs.targets);
}

} // namespace SidebarWalk
