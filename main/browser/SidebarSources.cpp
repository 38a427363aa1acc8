/*
 * Matches applications to the walk that suits their window and runs it. Lookups by bundle
 * identifier go through one fixed list of sources, while scan takes the style as given and hands
 * the window, the earlier targets and three readers to the chosen walk. The standard readers,
 * which are scan's defaults, forward to AX; a caller can pass others to feed the walks from
 * elsewhere.
 */
#include "browser/SidebarSources.h"

#include "browser/ClaudeSidebar.h"
#include "browser/FigmaTabs.h"
#include "browser/SidebarWalk.h"
#include "browser/SlackSidebar.h"
#include "windows/AX.h"

namespace {
const QString childrenAttribute = QStringLiteral("AXChildren");

// The pointer leads into the static list behind all(), so it stays valid after the call. The first
// source listing the bundle wins; null means no identifier or no match.
const SidebarSource* sourceFor(const std::optional<QString>& bundleID)
{
    if (!bundleID)
        return nullptr;
    for (const SidebarSource& source : SidebarSources::all()) {
        if (source.bundles.contains(*bundleID))
            return &source;
    }
    return nullptr;
}
} // namespace

QList<platform::Element> SidebarSources::standardChildren(const platform::Element& element)
{
    return AX::elements(element, childrenAttribute);
}

std::optional<QString> SidebarSources::standardString(const platform::Element& element, const QString& attribute)
{
    return AX::string(element, attribute);
}

std::optional<platform::AXValue> SidebarSources::standardValue(const platform::Element& element, const QString& attribute)
{
    return AX::value(element, attribute);
}

const QList<SidebarSource>& SidebarSources::all()
{
    // Built on the first call and kept until the program ends, which the pointers from sourceFor
    // rely on.
    static const QList<SidebarSource> sources{SlackSidebar::source(), ClaudeSidebar::source(), FigmaTabs::source()};
    return sources;
}

bool SidebarSources::supports(const std::optional<QString>& bundleID) { return sourceFor(bundleID) != nullptr; }

SidebarScanStyle SidebarSources::style(const std::optional<QString>& bundleID)
{
    const SidebarSource* source = sourceFor(bundleID);
    // An unknown application gets outline as well, so the style alone does not tell whether it is
    // supported.
    return source ? source->style : SidebarScanStyle::outline;
}

void SidebarSources::enableAccessibility(pid_t pid)
{
    platform::Accessibility::shared().set(AX::app(pid), manualAccessibilityAttribute, true);
}

std::optional<QList<BrowserNavigationTarget>> SidebarSources::scan(const platform::Element& window, SidebarScanStyle style,
                                                                   const QList<BrowserNavigationTarget>& previous,
                                                                   const ChildrenReader& children, const StringReader& string,
                                                                   const ValueReader& value)
{
    // Refers to the caller's functions without copying them, so it must not be kept beyond this
    // call.
    const SidebarWalk::Readers readers{children, string, value};
    switch (style) {
    case SidebarScanStyle::outline:
        return SidebarWalk::outlineScan(window, previous, readers);
    case SidebarScanStyle::landmark:
        return SidebarWalk::landmarkScan(window, previous, readers);
    case SidebarScanStyle::tabs:
        return SidebarWalk::tabBarScan(window, previous, readers);
    }
    // Reached if style holds a value outside the three enumerators.
    return std::nullopt;
}
