/*
 * Finds a browser window's tab strip among its accessibility elements and turns it into an ordered
 * list of tab and group targets. scanStrip sets one deadline, lets findStrip search breadth first
 * for the strip, then sends a StripWalk down it, whose finish marks the active groups. Targets of
 * an earlier scan are passed in so that a tab or group found again keeps its token. The scan reads
 * elements through the reader functions it is given, while tabURL is a separate, shorter search
 * that reads through AX directly.
 */
#include "browserdata/BrowserInfoProvider.h"

#include "browser/BrowserGroupLabels.h"
#include "browser/BrowserLookup.h"
#include "browser/ChromiumUIText.h"
#include "browserdata/BrowserTitle.h"
#include "windows/AX.h"
#include "windows/L10n.h"
#include "windows/Log.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include <deque>

namespace {

using platform::Element;
using Kind = BrowserNavigationTarget::Kind;

// One time limit covers the search for the strip and its walk.
constexpr platform::Seconds scanTimeLimit = 0.6;
// Elements looked at while searching for the strip below the window.
constexpr int stripSearchLimit = 60;
// Levels below the strip that the walk descends.
constexpr int walkDepthLimit = 9;
// Tabs taken from one strip; nothing below them is read once that many are taken.
constexpr int tabLimit = 500;
// The search for the shown page's address.
constexpr platform::Seconds addressSearchTimeLimit = 0.3;
// Elements whose address is read, the window itself being the first of them.
constexpr int addressSearchLimit = 24;

const QString roleAttribute = QStringLiteral("AXRole");
const QString subroleAttribute = QStringLiteral("AXSubrole");
const QString descriptionAttribute = QStringLiteral("AXDescription");
const QString titleAttribute = QStringLiteral("AXTitle");
const QString valueAttribute = QStringLiteral("AXValue");
const QString urlAttribute = QStringLiteral("AXURL");
const QString childrenAttribute = QStringLiteral("AXChildren");
const QString tabGroupRole = QStringLiteral("AXTabGroup");
const QString groupRole = QStringLiteral("AXGroup");
const QString splitGroupRole = QStringLiteral("AXSplitGroup");
const QString scrollAreaRole = QStringLiteral("AXScrollArea");
const QString radioButtonRole = QStringLiteral("AXRadioButton");
const QString tabButtonSubrole = QStringLiteral("AXTabButton");
const QString unnamedGroupKey = QStringLiteral("名前のないグループ");
const QString stripNotFoundFormat = QStringLiteral("tab strip not found (visited %1)");

// A monotonic clock, so that a change of the system time neither stretches nor shortens a
// deadline.
platform::Seconds now() { return platform::Dispatcher::shared().clock().monotonic(); }

// Without a truth value the answer is false, so a tab whose state cannot be read is listed as not
// active.
bool isTrue(const std::optional<platform::AXValue>& value) { return AX::truth(value).value_or(false); }

// A web address read from "AXURL", which gives an address or a text.
std::optional<QString> webAddress(const std::optional<platform::AXValue>& value)
{
    if (!value)
        return std::nullopt;
    // The address is percent-encoded in full first, so that both forms reach the same webURL check
    // as text.
    if (const auto* url = std::get_if<QUrl>(&*value))
        return BrowserLookup::webURL(url->toString(QUrl::FullyEncoded));
    if (const auto* text = std::get_if<QString>(&*value))
        return BrowserLookup::webURL(*text);
    // A value of another type counts as no address.
    return std::nullopt;
}

// The walk of one strip: its readers and pass, deadline, the previous targets by element hash,
// and what it has found so far.
class StripWalk {
public:
    // The readers, the pass and the previous targets are kept by reference or pointer, so they
    // must outlive the walk, and the list of previous targets must not change meanwhile.
    StripWalk(const QList<BrowserNavigationTarget>& previous, const BrowserInfoProvider::ChildrenReader& children,
              const BrowserInfoProvider::StringReader& string, const BrowserInfoProvider::ValueReader& value,
              const AX::ReadPass& pass, platform::Seconds deadline)
        : children_(children), string_(string), value_(value), pass_(pass), deadline_(deadline)
    {
        for (const BrowserNavigationTarget& target : previous)
            previousByHash_[target.element.hash()].append(&target);
    }

    // Visits the children in their order, on which the counting of a group's tabs depends. The
    // strip itself has depth 0; an element at depth 9 still has its children looked at, and a call
    // at depth 10 returns at once. insideHeader is true below a counted group's element, where a
    // further tab group is only descended and does not start a group of its own.
    void walk(const Element& element, int depth, bool insideHeader)
    {
        if (depth > walkDepthLimit)
            return;
        const QList<Element> children = children_(element);
        // One role for each child, unreadable ones included, so that both lists share their
        // indexes. The roles are all read before any descent, which lets the children of every
        // container on this level be asked for together.
        QList<std::optional<QString>> roles;
        QList<Element> opened;
        for (const Element& child : children) {
            roles.append(string_(child, roleAttribute));
            if (roles.last() == tabGroupRole || roles.last() == groupRole || roles.last() == scrollAreaRole)
                opened.append(child);
        }
        // At the last level the calls below return without looking at children, so reading them
        // ahead would be wasted.
        if (depth < walkDepthLimit)
            pass_.readChildrenAhead(opened);
        for (qsizetype i = 0; i < children.size(); ++i) {
            // The rest of the children are passed over in both cases, with different outcomes:
            // past the deadline scanStrip drops the whole result, while a strip that reached the
            // tab limit is still given.
            if (now() > deadline_ || strip_.tabs.size() >= tabLimit)
                continue;
            const Element& child = children[i];
            const std::optional<QString>& role = roles[i];
            if (!role)
                continue;
            if (*role == radioButtonRole)
                takeTab(child);
            else if (*role == tabGroupRole)
                takeTabGroup(child, depth, insideHeader);
            else if (*role == groupRole || *role == scrollAreaRole)
                walk(child, depth + 1, insideHeader);
        }
    }

    // Call it once, after the walk, for it moves the result out. It needs two passes because a
    // group's target stands in the list before its tabs: the first collects the groups of active
    // tabs, the second marks those groups.
    BrowserInfoProvider::Strip finish()
    {
        QSet<QString> activeGroups;
        for (const BrowserNavigationTarget& target : strip_.targets) {
            if (target.kind == Kind::tab && target.active && target.groupToken)
                activeGroups.insert(*target.groupToken);
        }
        for (BrowserNavigationTarget& target : strip_.targets) {
            if (target.kind == Kind::group && activeGroups.contains(target.token))
                target.active = true;
        }
        return std::move(strip_);
    }

private:
    // The group that the next tabs belong to. Membership goes by the announced count and not by
    // nesting: after a header announcing 3 tabs, remaining goes 3, 2, 1, 0 over the next three
    // tabs taken, and a fourth gets no group.
    struct OpenGroup {
        QString token;
        std::optional<QString> name;
        int64_t remaining = 0;
    };

    void takeTab(const Element& tab)
    {
        // A radio button without a subrole is accepted; only a different subrole rules it out. A
        // button refused here takes nothing from the open group's count.
        if (const auto subrole = string_(tab, subroleAttribute); subrole && *subrole != tabButtonSubrole)
            return;
        // The description is preferred to the title; with neither there is nothing to list and the
        // button is left out.
        std::optional<QString> label = string_(tab, descriptionAttribute);
        if (!label)
            label = string_(tab, titleAttribute);
        if (!label)
            return;
        const BrowserTitle::Parsed parsed = BrowserTitle::parse(*label);
        BrowserNavigationTarget target;
        target.kind = Kind::tab;
        target.title = parsed.title;
        target.element = tab;
        target.active = isTrue(value_(tab, valueAttribute));
        target.mediaActive = parsed.mediaActive;
        // A group announced with 0 tabs fails this test at once, so it claims none.
        if (openGroup_ && openGroup_->remaining >= 1) {
            --openGroup_->remaining;
            target.groupToken = openGroup_->token;
            target.groupName = openGroup_->name;
        }
        target.url = webAddress(value_(tab, urlAttribute));
        target.token = token(tab, Kind::tab);
        // The tabs list holds tabs only and the targets list holds groups as well, so an index
        // into one does not fit the other. This line reads the target's active flag and so comes
        // before the move.
        strip_.tabs.append(BrowserTab{parsed.title, parsed.pinned, target.active});
        strip_.targets.append(std::move(target));
    }

    // The same role serves for plain containers and for tab groups. An element is taken as a group
    // only when one of its labels gives a tab count; otherwise, or below another group's header,
    // it is just a level to descend through.
    void takeTabGroup(const Element& element, int depth, bool insideHeader)
    {
        QStringList labels;
        for (const QString& attribute : {descriptionAttribute, titleAttribute}) {
            if (auto label = string_(element, attribute))
                labels.append(*label);
        }
        std::optional<int64_t> count;
        for (const QString& label : labels) {
            // The first label with a count decides, the description before the title.
            if ((count = BrowserGroupLabels::tabCount(label)))
                break;
        }
        if (!count || insideHeader) {
            walk(element, depth + 1, insideHeader);
            return;
        }
        // The name comes from the first label that gives one, while either label can say that the
        // group is collapsed.
        std::optional<QString> name;
        bool collapsed = false;
        for (const QString& label : labels) {
            if (!name)
                name = BrowserGroupLabels::groupName(label);
            collapsed = collapsed || ChromiumUIText::isCollapsedGroup(label);
        }
        BrowserNavigationTarget target;
        target.kind = Kind::group;
        // An unnamed group is shown under a localized text, but its groupName stays empty and it
        // is not added to the strip's group names, so the placeholder is not mistaken for a real
        // name.
        target.title = name.value_or(L10n::text(unnamedGroupKey));
        target.element = element;
        target.groupName = name;
        target.collapsed = collapsed;
        target.token = token(element, Kind::group);
        if (name)
            strip_.groups.append(*name);
        // Opened before the descent, so that tabs nested in the header and tabs following it draw
        // on the same count: with 3 announced and 1 nested, the next 2 siblings complete the
        // group. A group still open is replaced here. The token is copied before the target is
        // moved.
        openGroup_ = OpenGroup{target.token, name, *count};
        strip_.targets.append(std::move(target));
        walk(element, depth + 1, true);
        // The tabs of a collapsed group are not shown in the strip; those that follow are not its own.
        if (collapsed)
            openGroup_.reset();
    }

    // Gives an element the token it had in the previous scan, or a new one. The hash only narrows
    // the candidates, since different elements can share one; the kind and the element itself must
    // be equal too.
    QString token(const Element& element, Kind kind) const
    {
        for (const BrowserNavigationTarget* previous : previousByHash_.value(element.hash())) {
            if (previous->kind == kind && previous->element == element)
                return previous->token;
        }
        return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    }

    const BrowserInfoProvider::ChildrenReader& children_;
    const BrowserInfoProvider::StringReader& string_;
    const BrowserInfoProvider::ValueReader& value_;
    const AX::ReadPass& pass_;
    const platform::Seconds deadline_;
    QHash<size_t, QList<const BrowserNavigationTarget*>> previousByHash_;
    std::optional<OpenGroup> openGroup_;
    BrowserInfoProvider::Strip strip_;
};

// The first tab group met breadth first below the window, through groups and split groups only.
// A level's groups are opened together, so that the search waits on the browser once a level.
std::optional<Element> findStrip(const Element& window, const BrowserInfoProvider::ChildrenReader& children,
                                 const BrowserInfoProvider::StringReader& string, const AX::ReadPass& pass,
                                 platform::Seconds deadline)
{
    // The search begins with the window's children, so the window's own role is not read.
    QList<Element> level = children(window);
    int visited = 0;
    while (!level.isEmpty()) {
        QList<Element> opened;
        for (const Element& element : level) {
            if (visited >= stripSearchLimit || now() > deadline)
                break;
            ++visited;
            const std::optional<QString> role = string(element, roleAttribute);
            // The first match ends the search, leaving the rest of its level unread.
            if (role == tabGroupRole)
                return element;
            if (role == groupRole || role == splitGroupRole)
                opened.append(element);
        }
        // The break above leaves only the inner loop, so the limits are tested again before the
        // next level is read.
        if (visited >= stripSearchLimit || now() > deadline)
            break;
        pass.readChildrenAhead(opened);
        level.clear();
        for (const Element& element : opened)
            level.append(children(element));
    }
    // Reached when the levels run out and also when a limit stops the search; the count is of the
    // elements whose role was read.
    Log::debug(Log::Category::browser, stripNotFoundFormat.arg(visited));
    return std::nullopt;
}

} // namespace

// This reader and the two after it hand the request to AX unchanged, in the shape of the reader
// arguments that scanStrip takes.
QList<platform::Element> BrowserInfoProvider::standardChildren(const platform::Element& element)
{
    return AX::elements(element, childrenAttribute);
}

std::optional<QString> BrowserInfoProvider::standardString(const platform::Element& element, const QString& attribute)
{
    return AX::string(element, attribute);
}

std::optional<platform::AXValue> BrowserInfoProvider::standardValue(const platform::Element& element,
                                                                    const QString& attribute)
{
    return AX::value(element, attribute);
}

// No value means that the strip was not found or not read in time, which differs from a strip that
// was found and has no tabs.
std::optional<BrowserInfoProvider::Strip> BrowserInfoProvider::scanStrip(const platform::Element& window,
                                                                         const QList<BrowserNavigationTarget>& previous,
                                                                         const ChildrenReader& children,
                                                                         const StringReader& string,
                                                                         const ValueReader& value)
{
    // A fixed point in time shared by both steps: a search that takes 0.4 s leaves the walk 0.2 s.
    const platform::Seconds deadline = now() + scanTimeLimit;
    // The search and the walk read many elements one after another: as one pass, the children
    // of an element come with what the walk asks of them next, asked of the browser together.
    const AX::ReadPass pass;
    const std::optional<Element> strip = findStrip(window, children, string, pass, deadline);
    if (!strip)
        return std::nullopt;
    StripWalk walk(previous, children, string, value, pass, deadline);
    // The strip has the tab group role too, so it is walked directly and not judged as a group by
    // its labels.
    walk.walk(*strip, 0, false);
    // A scan that ran out of time may have missed tabs: a partial strip is never given.
    if (now() > deadline)
        return std::nullopt;
    return walk.finish();
}

std::optional<QList<BrowserNavigationTarget>> BrowserInfoProvider::stripTargets(const platform::Element& window,
                                                                                const QList<BrowserNavigationTarget>& previous)
{
    // A failed scan is passed on as no value, so a caller can tell it from an empty list.
    std::optional<Strip> strip = scanStrip(window, previous);
    if (!strip)
        return std::nullopt;
    return std::move(strip->targets);
}

// Looks breadth first from the window through plain groups and gives the first web address met, so
// a shallow element wins over a deeper one.
std::optional<QString> BrowserInfoProvider::tabURL(const platform::Element& window)
{
    const platform::Seconds deadline = now() + addressSearchTimeLimit;
    std::deque<Element> queue{window};
    int examined = 0;
    while (!queue.empty() && examined < addressSearchLimit && now() <= deadline) {
        const Element element = queue.front();
        queue.pop_front();
        ++examined;
        // An element whose address is absent or refused by webAddress does not end the search; its
        // child groups are queued as usual.
        if (auto address = webAddress(AX::value(element, urlAttribute)))
            return address;
        for (const Element& child : AX::elements(element, childrenAttribute)) {
            // Only groups are queued. Reading a child's role does not count towards the limit,
            // which covers elements taken from the queue.
            if (AX::string(child, roleAttribute) == groupRole)
                queue.push_back(child);
        }
    }
    return std::nullopt;
}
