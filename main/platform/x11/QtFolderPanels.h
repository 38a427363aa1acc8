#pragma once

#include "platform/application/FolderPanels.h"

namespace platform::x11 {

// Folder panels as Qt's own file dialog with the panel's message, in a nested event loop.
class QtFolderPanels final : public FolderPanels {
public:
    std::optional<QString> runModal(const FolderPanel& panel) override;
};

} // namespace platform::x11
