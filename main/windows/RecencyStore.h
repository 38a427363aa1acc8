#pragma once

#include "platform/dispatch/Dispatcher.h"
#include "windows/RecencyOrder.h"
#include "windows/WindowItem.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// Remembers the window order across restarts: notes every published window list and
// writes the latest order, debounced, to "window-recency.json". Lives on the main thread;
// the file is written on a queue of its own.
class RecencyStore {
public:
    static constexpr int limit = 300;
    static constexpr double maxAge = 2'592'000; // 30 days
    static constexpr platform::Seconds writeDelay = 3.0;
    static constexpr int launchTimeCacheLimit = 500;

    static RecencyStore& shared();
    // Without a path the file lies in the folder "Pavrelle" of Application Support.
    explicit RecencyStore(std::optional<QString> filePath = std::nullopt);
    ~RecencyStore();

    // Reads the file; a missing or malformed one leaves the entries as they are.
    RecencyOrder load();
    void note(const QList<WindowItem>& items);
    // Writes a pending change now and waits until it is on disk.
    void flush();
    int savedCount() const { return int(entries_.size()); }
    QString filePath() const { return filePath_; }

    // SHA-256 of the text's UTF-8 bytes, its first 8 bytes as 16 lowercase hex digits.
    static QString titleHash(const QString& text);

private:
    struct PendingWrite {
        platform::WorkItem item;
        platform::Task task;
    };

    void scheduleWrite();
    std::optional<double> launchTime(pid_t pid);

    QList<RecencyEntry> entries_;
    QString filePath_;
    std::shared_ptr<platform::Queue> writeQueue_;
    std::optional<PendingWrite> pendingWrite_;
    QHash<pid_t, std::optional<double>> launchTimes_;
};
