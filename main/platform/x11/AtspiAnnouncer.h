#pragma once

#include "platform/screens/Announcer.h"

namespace platform::x11 {

// Speaks through the screen reader over the accessibility bus. The toolkit's bridge has no
// event for an announcement or a changed selection in a list, so they are sent here, from
// the bridge's own connection and on the paths of its objects, as screen readers expect:
// the Announcement event on the source, and for screen readers older than that event, the
// new text in a polite live region beside it.
class AtspiAnnouncer final : public Announcer {
public:
    void selectedChildrenChanged(QObject* list) override;
    void announce(QObject* source, const QString& text, int priority) override;
};

} // namespace platform::x11
