#pragma once

#include "platform/accessibility/Element.h"

#include <QString>

#include <optional>

// One tab, tab group or place inside a window that the switcher can navigate to.
struct BrowserNavigationTarget {
    enum class Kind { tab, group };

    // How to open a target that is not an element to press: hand the address to its application.
    struct SyntheticOpen {
        QString url;
        friend bool operator==(const SyntheticOpen&, const SyntheticOpen&) = default;
    };

    QString token;
    Kind kind = Kind::tab;
    QString title;
    platform::Element element;
    std::optional<QString> groupToken;
    std::optional<QString> groupName;
    bool active = false;
    bool collapsed = false;
    std::optional<QString> url;
    bool mediaActive = false;
    std::optional<SyntheticOpen> open;
    bool current = false;

    friend bool operator==(const BrowserNavigationTarget&, const BrowserNavigationTarget&) = default;
};

inline size_t qHash(BrowserNavigationTarget::Kind kind, size_t seed = 0) { return qHash(static_cast<int>(kind), seed); }
