#pragma once

#include "platform/Shared.h"

#include <QString>

#include <optional>

namespace platform {

// Starting the program when the user logs in.
class LoginItem : public Shared<LoginItem> {
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    virtual ~LoginItem() = default;
    virtual Status status() const = 0;
    // Each returns the system's description of the failure; absent when it worked.
    virtual std::optional<QString> registerItem() = 0;
    virtual std::optional<QString> unregisterItem() = 0;
    // Shows where the user approves login items; false when the system has no such place.
    virtual bool openSettings() = 0;
};

} // namespace platform
