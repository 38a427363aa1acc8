#pragma once

#include "desktop/support/ChildProcess.h"
#include "desktop/support/TestWindow.h"
#include "desktop/support/VirtualDesktop.h"

#include <QStringList>

#include <memory>
#include <vector>

// A private X server (Xvfb + openbox) with windows open, each of its own application: a
// window carrying the process id of an idle process, as applications' windows do.
struct WindowedDesktop {
    std::unique_ptr<VirtualDesktop> desktop;
    std::vector<std::unique_ptr<ChildProcess>> applications;
    std::vector<std::unique_ptr<TestWindow>> windows;

    // Null when the server, a window or its process did not come up, or the window manager
    // did not take every window.
    static std::unique_ptr<WindowedDesktop> start(int count)
    {
        const QStringList idleProcess{QStringLiteral("sleep"), QStringLiteral("infinity")};
        auto scene = std::make_unique<WindowedDesktop>();
        scene->desktop = VirtualDesktop::start();
        if (!scene->desktop)
            return nullptr;
        for (int i = 0; i < count; ++i) {
            auto application = ChildProcess::start(idleProcess);
            if (!application)
                return nullptr;
            TestWindow::Spec spec;
            spec.title = QStringLiteral("Window %1").arg(i);
            spec.pid = uint32_t(application->pid());
            auto window = TestWindow::create(*scene->desktop, spec);
            if (!window)
                return nullptr;
            scene->applications.push_back(std::move(application));
            scene->windows.push_back(std::move(window));
        }
        if (!scene->desktop->waitUntil([&] { return scene->desktop->clients().size() >= count; }))
            return nullptr;
        return scene;
    }
};
