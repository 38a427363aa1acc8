#pragma once

#include "platform/x11/Connection.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class VirtualDesktop;

// A window made by the test on a connection of its own, with exactly the properties the
// test wants. It asks the window manager not to close it (no WM_DELETE_WINDOW): a close
// request would end its connection.
class TestWindow {
public:
    struct Spec {
        QString title;
        std::optional<QString> legacyTitle; // WM_NAME, when it should differ or stand alone
        QByteArray type;                    // e.g. "_NET_WM_WINDOW_TYPE_DIALOG"; empty = untyped
        QList<QByteArray> states;           // e.g. "_NET_WM_STATE_MODAL"
        std::optional<xcb_window_t> transientFor;
        std::optional<uint32_t> pid;
        std::optional<QPoint> position;     // asked for with USPosition
        QSize size{300, 200};
        QList<uint32_t> icon;               // raw _NET_WM_ICON
        std::optional<double> opacity;
    };

    // Null when the connection or the window could not be made.
    static std::unique_ptr<TestWindow> create(VirtualDesktop& desktop, const Spec& spec);

    xcb_window_t id() const { return window_; }
    void setTitle(const QString& title);
    void destroy();

private:
    explicit TestWindow(std::unique_ptr<platform::x11::Connection> c) : c_(std::move(c)) {}
    std::unique_ptr<platform::x11::Connection> c_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
};
