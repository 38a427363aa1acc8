#pragma once

#include "platform/screens/Announcer.h"

namespace platform {

// Reaches the screen reader through Qt's accessibility bridge (AT-SPI on Linux).
class QtAnnouncer final : public Announcer {
public:
    void selectedChildrenChanged(QObject* list) override;
    void announce(QObject* source, const QString& text, int priority) override;
};

} // namespace platform
