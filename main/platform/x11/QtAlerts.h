#pragma once

#include "platform/application/Alerts.h"

#include <QList>
#include <QPointer>

class QMessageBox;

namespace platform::x11 {

// Alerts as message boxes, each run in a nested event loop.
class QtAlerts final : public Alerts {
public:
    AlertResponse runModal(const Alert& alert) override;
    void stopModal() override;
    int modalDepth() const override { return int(open_.size()); }

private:
    QList<QPointer<QMessageBox>> open_;
};

} // namespace platform::x11
