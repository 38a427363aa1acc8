/*
 * Turns a window's outline into a flat list of groups and places. The outline is searched for
 * first; RowCollection then flattens its rows, and one pass over them titles each row, works out
 * its level and decides whether it opens a group or becomes a place. The pass carries a single
 * open section, so the order of the collected rows decides which group a place joins. Titles and
 * links are searched for under the deadline the collection started, and the list ends in finish,
 * which may withhold it.
 */
#include "browser/SidebarWalk.h"

// Slack's sidebar: the rows of the window's first outline. A row with nested rows, or
// one that discloses, opens a section; the rows after it belong to it until a row at its
// level or above. Sections do not nest.
namespace SidebarWalk {

namespace {
using Kind = BrowserNavigationTarget::Kind;

const QString outlineRole = QStringLiteral("AXOutline");
const QString rowRole = QStringLiteral("AXRow");
const QString linkRole = QStringLiteral("AXLink");
const QString disclosureLevelAttribute = QStringLiteral("AXDisclosureLevel");
const QString disclosingAttribute = QStringLiteral("AXDisclosing");
const QString disclosedAttribute = QStringLiteral("AXDisclosed");
const QString selectedAttribute = QStringLiteral("AXSelected");

struct Row {
    Element element;
    int depth = 0;
    bool hasNestedRows = false;
};

// The group that rows now join: its token and title are copied into those places, and its level
// decides when it closes.
struct OpenSection {
    QString token;
    QString title;
    int level = 0;
};

// The time for reading rows starts at construction, so the outline has to be found before one is
// built. The readers are held by reference and must outlive it.
class RowCollection {
public:
    RowCollection(const Readers& readers) : readers_(readers), deadline_(Deadline::after(SidebarSources::scanDeadline)) {}

    // Rows in outline order, each followed by its nested rows; elements that are not rows
    // are not looked into.
    void collect(const QList<Element>& elements, int depth)
    {
        for (const Element& element : elements) {
            // Once the row budget or the time is used up, stopped_ makes the enclosing calls end
            // at their next element too; the rows gathered so far stay.
            if (stopped_ || rows_.size() >= SidebarSources::rowBudget || deadline_.passed()) {
                stopped_ = true;
                return;
            }
            if (readers_.role(element) != rowRole)
                continue;
            QList<Element> nested;
            for (const Element& child : readers_.children(element)) {
                if (readers_.role(child) == rowRole)
                    nested.append(child);
            }
            // Appended before the recursion, which puts a parent ahead of its nested rows and
            // keeps hasNestedRows true even if those rows are then cut off.
            rows_.append({element, depth, !nested.isEmpty()});
            collect(nested, depth + 1);
        }
    }

    const QList<Row>& rows() const { return rows_; }
    const Deadline& deadline() const { return deadline_; }

private:
    const Readers& readers_;
    Deadline deadline_;
    QList<Row> rows_;
    bool stopped_ = false;
};

// The row's one link stands for it; a row with several links, or too much inside to tell, is its own place.
Element placeElement(const Element& row, const Readers& readers, const Deadline& deadline)
{
    QList<Element> links;
    // Links inside a link are not counted, as a link is skipped rather than descended into. A
    // second link ends the search as found and a spent limit ends it as cut; both lead to the row
    // itself.
    const SearchEnd end = breadthFirst(readers.children(row), SidebarSources::textSearchBudget, deadline, readers,
                                       [&](const Element& element) {
                                           if (readers.role(element) != linkRole)
                                               return Step::descend;
                                           links.append(element);
                                           return links.size() > 1 ? Step::found : Step::skip;
                                       });
    return end == SearchEnd::exhausted && links.size() == 1 ? links.first() : row;
}
} // namespace

Targets outlineScan(const Element& window, const QList<BrowserNavigationTarget>& previous, const Readers& readers)
{
    const std::optional<Element> outline =
        firstInPassages(window, SidebarSources::outlineSearchBudget, Deadline::after(SidebarSources::scanDeadline), readers,
                        [](const Element&, const std::optional<QString>& role) { return role == outlineRole; });
    if (!outline)
        return std::nullopt;
    RowCollection collection(readers);
    collection.collect(readers.children(*outline), 0);
    if (collection.rows().isEmpty())
        return std::nullopt;
    const Deadline& deadline = collection.deadline();
    QList<BrowserNavigationTarget> targets;
    std::optional<OpenSection> section;
    for (qsizetype i = 0; i < collection.rows().size(); ++i) {
        const Row& row = collection.rows()[i];
        const QString rowTitle = title(row.element, readers, deadline);
        if (rowTitle.isEmpty())
            continue;
        // Nested rows show their level in depth, flat ones in AXDisclosureLevel. With a section
        // open at level 0, a row of depth 0 and disclosure level 1 gets level 1 and joins it; a
        // row at level 0 closes it.
        const int level = std::max(row.depth, integer(readers.value(row.element, disclosureLevelAttribute)).value_or(0));
        // An outer section is not restored: after groups at levels 0 and 1, a place at level 1
        // closes the second and joins neither.
        if (section && section->level >= level)
            section.reset();
        // The position counts untitled rows too and sets rows of equal title apart: a fourth row
        // titled general gives r3:general as a place, s3:general as a group.
        const QString index = QString::number(i) + u':' + rowTitle;
        if (row.hasNestedRows || isTrue(readers.value(row.element, disclosingAttribute))) {
            BrowserNavigationTarget group;
            group.kind = Kind::group;
            group.token = token(previous, row.element, u's' + index);
            group.title = rowTitle;
            group.element = row.element;
            group.groupName = rowTitle;
            // Nested rows that could be read show the group open, whatever AXDisclosed says.
            group.collapsed = !row.hasNestedRows && !isTrue(readers.value(row.element, disclosedAttribute));
            section = OpenSection{group.token, rowTitle, level};
            targets.append(group);
            continue;
        }
        BrowserNavigationTarget place;
        place.kind = Kind::tab;
        place.title = rowTitle;
        place.element = placeElement(row.element, readers, deadline);
        // Looked up by the element chosen just above, which may be the link instead of the row, so
        // the element must be set first.
        place.token = token(previous, place.element, u'r' + index);
        if (section) {
            place.groupToken = section->token;
            place.groupName = section->title;
        }
        place.active = isTrue(readers.value(row.element, selectedAttribute));
        // Keeps what the application reported: finish may later set active on an unselected place,
        // but leaves current false there.
        place.current = place.active;
        targets.append(place);
    }
    return finish(targets);
}

} // namespace SidebarWalk
