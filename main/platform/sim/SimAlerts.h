#pragma once

#include "platform/application/Alerts.h"

#include <QList>

#include <functional>

namespace platform::sim {

// Alerts answered by the test: each modal session calls the responder, which may act while
// the alert is open (press keys, stop the session) and returns the answer.
class SimAlerts final : public Alerts {
public:
    using Responder = std::function<AlertResponse(const Alert&)>;

    AlertResponse runModal(const Alert& alert) override;
    void stopModal() override { stopped_ = true; }
    int modalDepth() const override { return depth_; }

    // Without one, every alert is answered with its first button.
    void respondWith(Responder responder) { responder_ = std::move(responder); }
    // The alerts shown, in order.
    const QList<Alert>& shown() const { return shown_; }

private:
    Responder responder_;
    QList<Alert> shown_;
    int depth_ = 0;
    bool stopped_ = false;
};

} // namespace platform::sim
