#pragma once

#include "platform/application/LoginItem.h"

namespace platform::sim {

// A login item whose registration a test can make fail or need approval.
class SimLoginItem final : public LoginItem {
public:
    Status status() const override { return status_; }
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;
    bool openSettings() override
    {
        ++settingsOpened_;
        return true;
    }

    void setStatus(Status status) { status_ = status; }
    // The next registrations and removals fail with this description.
    void failWith(std::optional<QString> failure) { failure_ = std::move(failure); }
    // Registering leaves the item waiting for the user's approval.
    void requireApproval(bool required) { requiresApproval_ = required; }
    int settingsOpened() const { return settingsOpened_; }

private:
    Status status_ = Status::notRegistered;
    std::optional<QString> failure_;
    bool requiresApproval_ = false;
    int settingsOpened_ = 0;
};

} // namespace platform::sim
