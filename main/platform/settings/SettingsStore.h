#pragma once

#include "platform/settings/Settings.h"

#include <QHash>

#include <functional>

#include <mutex>

namespace platform {

// The settings store: in memory, or kept in a JSON file that is rewritten
// atomically (temporary file, fsync, rename) after every change. The file keeps
// each value's type, so a bool never comes back as a number. A file that cannot
// be read is moved aside, never overwritten, and the store starts from defaults. A
// write that fails (a full disk, a read-only folder) leaves the previous file whole;
// the values stay in memory and go to the file with the next write that succeeds.
class SettingsStore final : public Settings {
public:
    SettingsStore();
    explicit SettingsStore(QString filePath);

    std::optional<QVariant> value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    void registerDefaults(const QVariantMap& defaults) override;
    QStringList storedKeys() const override;

    // What went wrong loading the file (empty when nothing did), for the caller to log.
    QString loadProblem() const;
    // Where an unreadable file was moved to; empty when none was.
    QString movedAsidePath() const;
    // Told what went wrong when a write fails after the last one succeeded, once for a run
    // of failed writes, so a full disk gives one line and not one per change. Called on the
    // writing thread, outside the store's lock.
    std::function<void(const QString& problem)> onWriteFailure;

private:
    void load();
    // What went wrong; absent when the file was written or there is no file.
    std::optional<QString> save();
    void report(const std::optional<QString>& writeProblem);

    QString path_;
    mutable std::mutex mutex_;
    QHash<QString, QVariant> stored_;
    QHash<QString, QVariant> registered_;
    QString loadProblem_;
    QString movedAside_;
    bool writeFailing_ = false;
};

} // namespace platform
