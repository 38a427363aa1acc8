/*
 * Closes a tab by trying three ways in turn: its close button attribute, a button inside it
 * labelled as closing, and its context menu. contextAction is the general form of the last way and
 * takes any label test. It asks for the menu, then MenuRequest looks repeatedly for a menu that
 * belongs to the element and presses the matching item or cancels the menu. A completion of true
 * means that a press was accepted, not that the tab has gone.
 */
#include "browser/BrowserTabClose.h"

#include "browser/ChromiumUIText.h"
#include "windows/AX.h"

#include <QPointF>
#include <QSizeF>

namespace BrowserTabClose {

namespace {

using platform::AXError;

const QString childrenAttribute = QStringLiteral("AXChildren");
const QString roleAttribute = QStringLiteral("AXRole");
const QString titleAttribute = QStringLiteral("AXTitle");
const QString descriptionAttribute = QStringLiteral("AXDescription");
const QString closeButtonAttribute = QStringLiteral("AXCloseButton");
const QString positionAttribute = QStringLiteral("AXPosition");
const QString sizeAttribute = QStringLiteral("AXSize");
const QString buttonRole = QStringLiteral("AXButton");
const QString groupRole = QStringLiteral("AXGroup");
const QString windowRole = QStringLiteral("AXWindow");
const QString menuRole = QStringLiteral("AXMenu");
const QString menuItemRole = QStringLiteral("AXMenuItem");
const QString pressAction = QStringLiteral("AXPress");
const QString showMenuAction = QStringLiteral("AXShowMenu");
const QString cancelAction = QStringLiteral("AXCancel");

bool pressed(const Access& access, const Element& element)
{
    return access.perform(element, pressAction) == AXError::success;
}

// A button inside the tab whose title or description says close, reached through groups only.
bool pressCloseControl(const Element& tab, const Access& access)
{
    QList<Element> queue = access.children(tab);
    // Breadth first, and limited by the number of elements examined, whatever their role.
    for (int examined = 0; !queue.isEmpty() && examined < closeControlLimit; ++examined) {
        const Element element = queue.takeFirst();
        const std::optional<QString> role = access.string(element, roleAttribute);
        if (role == buttonRole) {
            const bool closes = isCloseTitle(access.string(element, titleAttribute))
                || isCloseTitle(access.string(element, descriptionAttribute));
            // A refused press does not end the search; a later matching button may still work.
            if (closes && pressed(access, element))
                return true;
        } else if (role == groupRole) {
            queue.append(access.children(element));
        }
    }
    return false;
}

// One context-menu request: the element, where its menu may show, and what to press there.
struct MenuRequest {
    Element element;
    Element app;
    std::shared_ptr<platform::Queue> queue;
    Access access;
    LabelTest matches;
    std::function<bool()> isCurrent;
    Completion completion;

    bool hasRole(const Element& e, const QString& role) const { return access.string(e, roleAttribute) == role; }

    // Every menu open in the application: below the application, the element and its windows.
    QList<Element> menus() const
    {
        QList<Element> parents{app, element};
        for (const Element& child : access.children(app)) {
            if (hasRole(child, windowRole))
                parents.append(child);
        }
        QList<Element> found;
        for (const Element& parent : parents) {
            for (const Element& child : access.children(parent)) {
                if (hasRole(child, menuRole))
                    found.append(child);
            }
        }
        return found;
    }

    // Whether the menu opened for this element: it hangs below the element, or it shows where
    // the element is. A menu of another window, or one whose place cannot be told, is someone
    // else's and is left alone.
    bool isOwn(const Element& menu) const { return access.children(element).contains(menu) || opensAt(menu, element, access); }

    std::optional<Element> ownMenu() const
    {
        // The first own menu wins; menus that fail the test are neither pressed nor cancelled.
        for (const Element& menu : menus()) {
            if (isOwn(menu))
                return menu;
        }
        return std::nullopt;
    }

    void choose(const Element& menu) const
    {
        // Asked again here because time may have passed since the request. The menu is cancelled
        // so that it does not stay open for a choice that no longer holds.
        if (!isCurrent()) {
            access.perform(menu, cancelAction);
            return completion(false);
        }
        for (const Element& item : access.children(menu)) {
            if (!hasRole(item, menuItemRole) || !matches(access.string(item, titleAttribute)))
                continue;
            // Only the first matching item is tried. If its press is refused, the menu is
            // cancelled and the request fails.
            if (pressed(access, item))
                return completion(true);
            access.perform(menu, cancelAction);
            return completion(false);
        }
        access.perform(menu, cancelAction);
        completion(false);
    }

    // Looks at once and then after each interval, for attempts 0 to menuReads - 1. Waiting through
    // asyncAfter leaves the queue free in between. When the attempts run out nothing is cancelled,
    // since no menu was found to be the element's own.
    static void read(const std::shared_ptr<MenuRequest>& request, int attempt)
    {
        if (const std::optional<Element> menu = request->ownMenu())
            return request->choose(*menu);
        if (attempt + 1 >= menuReads)
            return request->completion(false);
        request->queue->asyncAfter(menuReadInterval, [request, attempt] { read(request, attempt + 1); });
    }
};

} // namespace

QList<Element> Access::standardChildren(const Element& element) { return AX::elements(element, childrenAttribute); }

std::optional<QString> Access::standardString(const Element& element, const QString& attribute)
{
    return AX::string(element, attribute);
}

std::optional<Element> Access::standardElement(const Element& element, const QString& attribute)
{
    return AX::element(element, attribute);
}

AXError Access::standardPerform(const Element& element, const QString& action)
{
    return platform::Accessibility::shared().perform(element, action);
}

std::optional<QRectF> Access::standardFrame(const Element& element)
{
    const std::optional<platform::AXValue> position = AX::value(element, positionAttribute);
    const std::optional<platform::AXValue> size = AX::value(element, sizeAttribute);
    // A value of another type gives null here and is treated like a missing one; a frame needs
    // both parts.
    const QPointF* origin = position ? std::get_if<QPointF>(&*position) : nullptr;
    const QSizeF* extent = size ? std::get_if<QSizeF>(&*size) : nullptr;
    if (!origin || !extent)
        return std::nullopt;
    return QRectF(*origin, *extent);
}

bool isCloseTitle(const std::optional<QString>& title) { return ChromiumUIText::matches(ChromiumUIText::closeTab(), title); }

bool opensAt(const Element& popup, const Element& anchor, const Access& access)
{
    const std::optional<QRectF> shown = access.frame(popup);
    const std::optional<QRectF> at = access.frame(anchor);
    // The popup is widened by popupReach on every side, so a small gap still counts. With a reach
    // of 10, a menu 8 below the anchor would pass and one 12 below would not. If either frame is
    // unknown, the answer is no.
    return shown && at && shown->adjusted(-popupReach, -popupReach, popupReach, popupReach).intersects(*at);
}

void close(const Element& tab, const Element& app, const std::shared_ptr<platform::Queue>& queue, const Access& access,
           Completion completion)
{
    // A missing button or a refused press falls through to the next way. The first two ways call
    // the completion before close returns.
    if (const std::optional<Element> button = access.element(tab, closeButtonAttribute); button && pressed(access, *button))
        return completion(true);
    if (pressCloseControl(tab, access))
        return completion(true);
    // Closing has no condition that could lapse, so the request always counts as current.
    contextAction(tab, app, queue, access, isCloseTitle, [] { return true; }, std::move(completion));
}

void contextAction(const Element& element, const Element& app, const std::shared_ptr<platform::Queue>& queue,
                   const Access& access, LabelTest matches, std::function<bool()> isCurrent, Completion completion)
{
    // Shared, because each delayed read holds the request and keeps it alive after this function
    // has returned.
    auto request = std::make_shared<MenuRequest>(
        MenuRequest{element, app, queue, access, std::move(matches), std::move(isCurrent), std::move(completion)});
    // With a menu already open, the one asked for could not be told apart reliably, and an item of
    // the wrong menu might be pressed. The request fails before anything is shown.
    if (!request->isCurrent() || !request->menus().isEmpty())
        return request->completion(false);
    const AXError shown = access.perform(element, showMenuAction);
    // cannotComplete does not prove that the menu stayed shut, so the reads that follow decide.
    if (shown != AXError::success && shown != AXError::cannotComplete)
        return request->completion(false);
    // The first read runs on the calling thread and later ones on the queue, so the completion can
    // arrive on either.
    MenuRequest::read(request, 0);
}

} // namespace BrowserTabClose
