/*
 * Reads a sidebar divided by headings into an ordered list of groups and places. `landmarkScan`
 * finds the landmark, records the ancestors of its section headings, derives a container from
 * those paths and lets `SectionWalk` list the content. Groups are then marked collapsed or not,
 * and the shown place is marked if none is selected. One deadline spans all steps while the
 * searches have separate budgets, so a large tree can give a partial list.
 */
#include "browser/SidebarWalk.h"

// Claude's sidebar: inside the window's first complementary landmark, each heading of
// level 3 or deeper opens a section, and the buttons after it are its places.
namespace SidebarWalk {

namespace {
using Kind = BrowserNavigationTarget::Kind;

const QString subroleAttribute = QStringLiteral("AXSubrole");
const QString valueAttribute = QStringLiteral("AXValue");
const QString titleAttribute = QStringLiteral("AXTitle");
const QString selectedAttribute = QStringLiteral("AXSelected");
const QString complementarySubrole = QStringLiteral("AXLandmarkComplementary");
const QString headingRole = QStringLiteral("AXHeading");
const QString buttonRole = QStringLiteral("AXButton");
const QString popUpButtonRole = QStringLiteral("AXPopUpButton");
const QString webAreaRole = QStringLiteral("AXWebArea");
// Headings above this level title the page, not a section of the sidebar.
constexpr int sectionHeadingLevel = 3;

using Path = QList<Element>;

bool isSectionHeading(const Element& element, const std::optional<QString>& role, const Readers& readers)
{
    // A level that cannot be read counts as 0, so that heading opens no section.
    return role == headingRole && integer(readers.value(element, valueAttribute)).value_or(0) >= sectionHeadingLevel;
}

// The ancestors of every section heading, from the landmark down to the heading's parent.
void collectHeadingPaths(const Element& element, const Path& path, Budget& budget, const Deadline& deadline,
                         const Readers& readers, QList<Path>& paths)
{
    // A refused budget ends this branch but keeps the paths already found, so the container may
    // rest on some of the headings.
    if (!budget.take(deadline))
        return;
    if (isSectionHeading(element, readers.role(element), readers)) {
        // The path stops at the parent, and nothing below a heading is searched.
        paths.append(path);
        return;
    }
    const Path below = path + Path{element};
    for (const Element& child : readers.children(element))
        collectHeadingPaths(child, below, budget, deadline, readers, paths);
}

// The element that holds the sections: the parent of a lone heading's parent, else the
// deepest ancestor all headings share.
std::optional<Element> sectionContainer(const QList<Path>& paths)
{
    // `paths` must not be empty; `landmarkScan` checks this before the call.
    Path common = paths.first();
    if (paths.size() == 1) {
        // A single path has nothing to be compared with, so its last element is taken for the
        // section's own wrapper and dropped: [landmark, list, section] gives the list. A heading
        // directly under the landmark leaves no container.
        if (!common.isEmpty())
            common.removeLast();
    } else {
        for (const Path& path : paths) {
            qsizetype shared = 0;
            // The common part can only shrink from path to path. [landmark, list, first] and
            // [landmark, list, second] share two elements, which makes the list the container.
            while (shared < common.size() && shared < path.size() && common[shared] == path[shared])
                ++shared;
            common.resize(shared);
        }
    }
    if (common.isEmpty())
        return std::nullopt;
    return common.last();
}

// Walks depth first and remembers the section opened last, which the buttons that follow are
// assigned to. It keeps references to the previous targets, the readers and the deadline, so these
// must outlive it.
class SectionWalk {
public:
    SectionWalk(const QList<BrowserNavigationTarget>& previous, const Readers& readers, const Deadline& deadline)
        : previous_(previous), readers_(readers), deadline_(deadline), budget_(SidebarSources::landmarkWalkBudget)
    {
    }

    void walk(const Element& element)
    {
        if (!budget_.take(deadline_))
            return;
        const QList<Element> children = readers_.children(element);
        for (const Element& child : children) {
            // The first heading among the children hands all of them to `openSection`, which walks
            // them itself. Returning at once keeps them from being walked a second time below.
            if (isSectionHeading(child, readers_.role(child), readers_))
                return openSection(child, children);
        }
        // A button ends the descent: its inner elements supply its text and are not places
        // themselves.
        if (readers_.role(element) == buttonRole)
            return addPlace(element);
        for (const Element& child : children)
            walk(child);
    }

    QList<BrowserNavigationTarget> targets;

private:
    void openSection(const Element& heading, const QList<Element>& siblings)
    {
        const QString text = innerText(heading, readers_, deadline_);
        // A heading without text opens no section, and its siblings are not walked either.
        if (text.isEmpty())
            return;
        std::optional<Element> button;
        // The nearest button inside the heading represents the group; without one the heading
        // does.
        breadthFirst(readers_.children(heading), SidebarSources::headingButtonBudget, deadline_, readers_,
                     [&](const Element& element) {
                         if (readers_.role(element) != buttonRole)
                             return Step::descend;
                         button = element;
                         return Step::found;
                     });
        BrowserNavigationTarget group;
        group.kind = Kind::group;
        group.title = text;
        group.element = button.value_or(heading);
        // The running number tells sections with equal titles apart, and the leading letter
        // separates groups from places: a first section titled "Today" passes "s0:Today".
        group.token = token(previous_, group.element, u's' + QString::number(targets.size()) + u':' + text);
        group.groupName = text;
        // This must be set before the siblings are walked, because `addPlace` copies the group's
        // token and name from it.
        section_ = std::pair(group.token, text);
        targets.append(group);
        // The section's own controls (its menu, its title button) are no places.
        for (const Element& sibling : siblings) {
            const std::optional<QString> role = readers_.role(sibling);
            if (sibling == heading || role == buttonRole || role == popUpButtonRole)
                continue;
            walk(sibling);
        }
    }

    void addPlace(const Element& button)
    {
        // Buttons met before the first section opens belong to no group and are dropped.
        if (!section_)
            return;
        const QString text = innerText(button, readers_, deadline_);
        if (text.isEmpty())
            return;
        BrowserNavigationTarget place;
        place.kind = Kind::tab;
        place.title = text;
        place.element = button;
        place.token = token(previous_, button, u'r' + QString::number(targets.size()) + u':' + text);
        place.groupToken = section_->first;
        place.groupName = section_->second;
        place.active = isTrue(readers_.value(button, selectedAttribute));
        place.current = place.active;
        targets.append(place);
    }

    const QList<BrowserNavigationTarget>& previous_;
    const Readers& readers_;
    const Deadline& deadline_;
    Budget budget_;
    std::optional<std::pair<QString, QString>> section_;
};

// The title of the page the window shows.
std::optional<QString> webContentTitle(const Element& window, const Readers& readers, const Deadline& deadline)
{
    std::optional<QString> title;
    firstInPassages(window, SidebarSources::pageTitleSearchBudget, deadline, readers,
                    [&](const Element& element, const std::optional<QString>& role) {
                        // The test stores the title as it goes. A web area without a title does
                        // not end the search, so a later one can still supply it.
                        if (role != webAreaRole)
                            return false;
                        const QString text = readers.string(element, titleAttribute).value_or(QString());
                        if (!text.isEmpty())
                            title = text;
                        return !text.isEmpty();
                    });
    return title;
}

// With nothing selected in the sidebar, the conversation the page shows is the first
// whose title begins the page's title.
void markShownConversation(QList<BrowserNavigationTarget>& targets, const Element& window, const Readers& readers,
                           const Deadline& deadline)
{
    const auto isPlace = [](const BrowserNavigationTarget& t) { return t.kind == Kind::tab; };
    // A place the sidebar reports as selected takes precedence, and the page title is then not
    // searched for at all.
    if (std::any_of(targets.cbegin(), targets.cend(), [&](const auto& t) { return isPlace(t) && t.active; }))
        return;
    const std::optional<QString> pageTitle = webContentTitle(window, readers, deadline);
    if (!pageTitle)
        return;
    for (BrowserNavigationTarget& target : targets) {
        // A page title may carry more text after the conversation's: "Trip plan - App" begins with
        // "Trip plan". List order decides between several fits, so an earlier "Trip" would be
        // marked instead. The empty-title test matters because every text starts with an empty
        // one.
        if (isPlace(target) && !target.title.isEmpty() && pageTitle->startsWith(target.title)) {
            target.active = true;
            target.current = true;
            return;
        }
    }
}
} // namespace

Targets landmarkScan(const Element& window, const QList<BrowserNavigationTarget>& previous, const Readers& readers)
{
    const Deadline deadline = Deadline::after(SidebarSources::scanDeadline);
    const std::optional<Element> landmark = firstInPassages(
        window, SidebarSources::landmarkSearchBudget, deadline, readers,
        [&](const Element& element, const std::optional<QString>&) {
            return readers.string(element, subroleAttribute) == complementarySubrole;
        },
        {headingRole});
    if (!landmark)
        return std::nullopt;
    QList<Path> paths;
    Budget collection(SidebarSources::headingCollectionBudget);
    collectHeadingPaths(*landmark, {}, collection, deadline, readers, paths);
    // A landmark without section headings gives an absent result, as a missing landmark or
    // container does, rather than an empty list.
    if (paths.isEmpty())
        return std::nullopt;
    const std::optional<Element> container = sectionContainer(paths);
    if (!container)
        return std::nullopt;
    SectionWalk sections(previous, readers, deadline);
    sections.walk(*container);
    QList<BrowserNavigationTarget> targets = sections.targets;
    for (BrowserNavigationTarget& group : targets) {
        if (group.kind != Kind::group)
            continue;
        // The state is inferred from the finished list, not read from the sidebar: a group counts
        // as collapsed when no place carries its token. A section that is open but has no places
        // is therefore marked collapsed too.
        group.collapsed = std::none_of(targets.cbegin(), targets.cend(),
                                       [&](const auto& t) { return t.kind == Kind::tab && t.groupToken == group.token; });
    }
    markShownConversation(targets, window, readers, deadline);
    return finish(targets);
}

} // namespace SidebarWalk
