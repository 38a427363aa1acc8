#pragma once

#include "platform/Shared.h"

#include <QObject>
#include <QString>

namespace platform {

// Speaks through the screen reader.
class Announcer : public Shared<Announcer> {
public:
    // High priority: interrupts what is being spoken.
    static constexpr int highPriority = 90;

    virtual ~Announcer() = default;
    // The selected child of a list changed.
    virtual void selectedChildrenChanged(QObject* list) = 0;
    virtual void announce(QObject* source, const QString& text, int priority) = 0;
};

} // namespace platform
