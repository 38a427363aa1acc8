/*
 * Appends each call to one of two lists, in call order, for a test to inspect. Null objects and
 * empty texts are recorded like any others, and there is no locking.
 */
#pragma once

#include "platform/screens/Announcer.h"

#include <QList>

namespace platform::sim {

// Keeps what would have been told to the screen reader.
class RecordingAnnouncer final : public Announcer {
public:
    struct Announcement {
        QObject* source = nullptr;
        QString text;
        int priority = 0;
    };

    void selectedChildrenChanged(QObject* list) override { selectionChanges_.append(list); }
    void announce(QObject* source, const QString& text, int priority) override
    {
        announcements_.append({source, text, priority});
    }

    // Returns the live list, not a copy: later announcements and clear() show through the
    // reference.
    const QList<Announcement>& announcements() const { return announcements_; }
    const QList<QObject*>& selectionChanges() const { return selectionChanges_; }
    void clear()
    {
        announcements_.clear();
        selectionChanges_.clear();
    }

private:
    QList<Announcement> announcements_;
    QList<QObject*> selectionChanges_;
};

} // namespace platform::sim
