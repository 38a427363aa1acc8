#pragma once

#include "platform/Shared.h"

#include <QString>

#include <optional>

namespace platform {

// A window in which the user chooses one existing folder: its title, a message above the
// folders, the confirm button's title and the folder it opens on.
struct FolderPanel {
    QString title;
    QString message;
    QString prompt;
    QString directory;
};

// Runs folder panels modally, the program brought to the front first. Main thread only.
class FolderPanels : public Shared<FolderPanels> {
public:
    virtual ~FolderPanels() = default;
    // The folder chosen; absent when the panel was cancelled.
    virtual std::optional<QString> runModal(const FolderPanel& panel) = 0;
};

} // namespace platform
