/*
 * Gives the window store tests a WindowStore wired to the simulated desktop. The constructor hooks
 * onChange, so each list the store hands out is appended to published, and ids() and item() look
 * only at the newest one. A test opens windows, calls start(), changes the desktop or the store,
 * and settles before it looks, so that queued work has run by then.
 */
#pragma once

#include "support/SimDesktopTest.h"
#include "windows/WindowStore.h"

// A window store on the simulated desktop that keeps every list it publishes.
class WindowStoreFixture : public SimDesktopTest {
protected:
    static constexpr double launchTime = 1'700'000'000.0;

    WindowStoreFixture()
    {
        store.onChange = [this](const QList<WindowItem>& items) { published.append(items); };
    }

    AppInfo app(pid_t pid, const QString& bundleID)
    {
        launch(pid, bundleID, launchTime);
        AppInfo info;
        info.pid = pid;
        // The name is the part after the last dot, so com.example.Editor gives Editor.
        info.name = bundleID.section(QLatin1Char('.'), -1);
        info.bundleID = bundleID;
        info.launchTime = launchTime;
        return info;
    }

    platform::Element open(pid_t pid, uint32_t number, const QString& title = {}, bool notify = true)
    {
        platform::sim::SimWindowOptions options;
        options.title = title.isEmpty() ? QStringLiteral("Window %1").arg(number) : title;
        return desktop().openWindow(pid, number, options, notify);
    }

    void start(const QList<AppInfo>& apps, pid_t frontPid = 0, const RecencyOrder& restored = {},
               bool discovers = true)
    {
        store.start(apps, frontPid, restored, discovers);
        settle();
    }

    // Window numbers of the latest publication.
    QList<uint32_t> ids() const
    {
        QList<uint32_t> list;
        if (!published.isEmpty())
            for (const WindowItem& item : published.last())
                list.append(item.id);
        return list;
    }

    // Null means no publication yet or no such window. The pointer shows the list that was newest
    // at the call, so ask again after each settle().
    const WindowItem* item(uint32_t id) const
    {
        if (!published.isEmpty())
            for (const WindowItem& item : published.last())
                if (item.id == id)
                    return &item;
        return nullptr;
    }

    bool logged(const QString& text) const
    {
        for (const auto& line : const_cast<WindowStoreFixture*>(this)->log().lines())
            if (line.message.contains(text))
                return true;
        return false;
    }

    WindowStore store;
    QList<QList<WindowItem>> published;
};
