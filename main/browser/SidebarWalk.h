#pragma once

#include "browser/SidebarSources.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What the three sidebar walks share: their readers, their deadline, the breadth-first
// search over elements, the texts of rows and buttons, the token rule and the final pass.
namespace SidebarWalk {

using platform::Element;

struct Readers {
    const SidebarSources::ChildrenReader& children;
    const SidebarSources::StringReader& string;
    const SidebarSources::ValueReader& value;

    std::optional<QString> role(const Element& element) const;
};

// The moment a walk stops examining elements.
class Deadline {
public:
    static Deadline after(platform::Seconds seconds);
    bool passed() const;

private:
    platform::Seconds end_ = 0;
};

// The elements one recursive walk may still examine.
class Budget {
public:
    explicit Budget(int limit) : left_(limit) {}
    // Counts one element; false once the budget is spent or the time is up.
    bool take(const Deadline& deadline);

private:
    int left_;
};

// What one examined element tells a search.
enum class Step { found, descend, skip };
// How a search ended: it found what it looked for, saw every element, or ran out of budget or time.
enum class SearchEnd { found, exhausted, cut };

// Examines the start elements and, where `examine` says so, their children, breadth first.
SearchEnd breadthFirst(const QList<Element>& start, int budget, const Deadline& deadline, const Readers& readers,
                       const std::function<Step(const Element&)>& examine);
// The first element below `start` (start included) that `matches`, the others passed
// through when their role is a passage role or cannot be read.
std::optional<Element> firstInPassages(const Element& start, int budget, const Deadline& deadline, const Readers& readers,
                                       const std::function<bool(const Element&, const std::optional<QString>& role)>& matches,
                                       const QStringList& extraPassages = {});

bool isTrue(const std::optional<platform::AXValue>& value);
std::optional<int> integer(const std::optional<platform::AXValue>& value);
QString trimmed(const std::optional<QString>& text);

// A row's title: its own title, else the first static text below it.
QString title(const Element& element, const Readers& readers, const Deadline& deadline);
// A button's or heading's text: the first static text below it, else its own title.
QString innerText(const Element& element, const Readers& readers, const Deadline& deadline);
// The token of the previous target with an equal element, else the fallback.
QString token(const QList<BrowserNavigationTarget>& previous, const Element& element, const QString& fallback);
// Absent without a place; otherwise every section with places gets an active one.
std::optional<QList<BrowserNavigationTarget>> finish(QList<BrowserNavigationTarget> targets);

// The three walks (Slack's outline, Claude's landmark, Figma's tab bar).
using Targets = std::optional<QList<BrowserNavigationTarget>>;
Targets outlineScan(const Element& window, const QList<BrowserNavigationTarget>& previous, const Readers& readers);
Targets landmarkScan(const Element& window, const QList<BrowserNavigationTarget>& previous, const Readers& readers);
Targets tabBarScan(const Element& window, const QList<BrowserNavigationTarget>& previous, const Readers& readers);

} // namespace SidebarWalk
