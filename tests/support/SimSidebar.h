/*
 * Builds element trees from the leaves up: children are made first and handed to the call that
 * makes their parent. Most elements pass through node, while window opens a window on the desktop
 * and attaches its children afterwards. All elements belong to the process given at construction,
 * and the desktop must outlive the builder.
 */
#pragma once

#include "platform/sim/SimDesktop.h"

#include <QHash>
#include <QList>
#include <QString>

// Builds accessibility trees of sidebar applications on the simulated desktop: each
// element is made with its role, any other attributes and its children.
class SimSidebar {
public:
    using Attributes = QHash<QString, platform::AXValue>;

    SimSidebar(platform::sim::SimDesktop& desktop, pid_t pid) : desktop_(desktop), pid_(pid) {}

    platform::Element node(const QString& role, Attributes attributes = {}, const QList<platform::Element>& children = {})
    {
        // Inserting replaces an existing value, so the role argument wins over an AXRole among the
        // attributes.
        attributes.insert(QStringLiteral("AXRole"), role);
        // A leaf gets no AXChildren entry from here, not even an empty list.
        if (!children.isEmpty())
            attributes.insert(QStringLiteral("AXChildren"), children);
        return desktop_.addElement(pid_, role, attributes);
    }
    platform::Element titled(const QString& role, const QString& title, Attributes attributes = {},
                             const QList<platform::Element>& children = {})
    {
        // The attributes are a copy, so the caller's own set does not gain the title.
        attributes.insert(QStringLiteral("AXTitle"), title);
        return node(role, attributes, children);
    }
    // The text is held in AXValue, so a search by AXTitle does not find it.
    platform::Element text(const QString& value) { return node(QStringLiteral("AXStaticText"), {{QStringLiteral("AXValue"), value}}); }
    platform::Element group(const QList<platform::Element>& children) { return node(QStringLiteral("AXGroup"), {}, children); }
    // A window of the application holding the given elements.
    platform::Element window(uint32_t number, const QList<platform::Element>& children, const QString& title = QStringLiteral("Window"))
    {
        // The desktop makes the window's element, so the children can be set only after it is
        // open. Unlike in node, an empty list is stored too.
        const platform::Element window = desktop_.openWindow(pid_, number, {.title = title}, false);
        desktop_.setAttribute(window, QStringLiteral("AXChildren"), children);
        return window;
    }

private:
    platform::sim::SimDesktop& desktop_;
    pid_t pid_;
};
