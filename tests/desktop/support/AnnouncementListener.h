#pragma once

#include "desktop/support/ChildProcess.h"

#include <QList>
#include <QString>

#include <memory>

// Listens on the accessibility bus, as a screen reader does, for the announcements that
// programs send (the Announcement event of org.a11y.atspi.Event.Object).
class AnnouncementListener {
public:
    struct Announcement {
        QString sender;
        QString path;
        int politeness = 0;
        QString text;
    };

    // Null when the bus cannot be listened to.
    static std::unique_ptr<AnnouncementListener> start(const QString& busAddress);
    ~AnnouncementListener();

    // Readable when something was heard; a wait can wake on it.
    int fd() const { return fd_; }
    // Everything heard so far, in order.
    const QList<Announcement>& heard();

private:
    AnnouncementListener(std::unique_ptr<ChildProcess> monitor, int fd) : monitor_(std::move(monitor)), fd_(fd) {}
    void parse();

    std::unique_ptr<ChildProcess> monitor_;
    int fd_;
    QByteArray output_;
    QList<Announcement> heard_;
};
