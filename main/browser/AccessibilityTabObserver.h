#pragma once

#include "browser/BrowserTabObserver.h"
#include "platform/accessibility/Accessibility.h"
#include "platform/dispatch/Dispatcher.h"

#include <QHash>

#include <memory>

// Follows the tab selection of browser windows through accessibility observers: the
// window's selection changes and each tab's value changes. The window's handler runs on
// the main thread once a burst of notices has been quiet for a moment. Observers are
// made, registered and removed on the observer thread, which also receives their notices.
class AccessibilityTabObserver final : public BrowserTabObserver {
public:
    static inline const QString threadLabel = QStringLiteral("Pavrelle.tab-observers");
    static constexpr platform::Seconds debounce = 0.04;
    static inline const QString selectionChanged = QStringLiteral("AXSelectedChildrenChanged");
    static inline const QString valueChanged = QStringLiteral("AXValueChanged");

    AccessibilityTabObserver();
    ~AccessibilityTabObserver() override;

    void watch(const WindowItem& row, const QList<BrowserNavigationTarget>& targets,
               std::function<void()> onChange) override;
    void forget(uint32_t window) override;

private:
    // The live observation of one window; kept on the observer thread.
    struct Entry {
        pid_t pid = 0;
        std::unique_ptr<platform::AXObserver> observer;
        platform::Element window;
        QList<platform::Element> tabs;
    };
    struct ThreadState {
        QHash<uint32_t, std::shared_ptr<Entry>> entries;
    };

    static void registerTabs(const std::shared_ptr<platform::RunLoopThread>& thread, ThreadState& state,
                             const WindowItem& row, const QList<platform::Element>& tabs,
                             const std::weak_ptr<AccessibilityTabObserver*>& self);
    static void remove(ThreadState& state, uint32_t window);
    void changed(uint32_t window);

    std::shared_ptr<platform::RunLoopThread> thread_;
    std::shared_ptr<ThreadState> state_;
    std::shared_ptr<AccessibilityTabObserver*> self_;
    QHash<uint32_t, std::function<void()>> handlers_;
    QHash<uint32_t, platform::WorkItem> scheduled_;
};
