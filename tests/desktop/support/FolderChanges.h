#pragma once

#include <QString>

#include <memory>

// Tells when files appear in or are written to a folder: its descriptor becomes readable,
// so a desktop wait (VirtualDesktop::wakeOn) wakes for it as for an X event.
class FolderChanges {
public:
    // Null when the folder cannot be watched; the folder is made when it is missing.
    static std::unique_ptr<FolderChanges> watch(const QString& folder);
    ~FolderChanges();

    int fd() const { return fd_; }
    // Reads the changes that have come, so that the descriptor is quiet until the next one.
    void drain();

private:
    explicit FolderChanges(int fd) : fd_(fd) {}
    int fd_;
};
