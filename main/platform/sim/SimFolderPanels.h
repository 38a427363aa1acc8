#pragma once

#include "platform/application/FolderPanels.h"

#include <QList>

#include <functional>

namespace platform::sim {

// Folder panels answered by the test.
class SimFolderPanels final : public FolderPanels {
public:
    using Responder = std::function<std::optional<QString>(const FolderPanel&)>;

    std::optional<QString> runModal(const FolderPanel& panel) override
    {
        shown_.append(panel);
        return responder_ ? responder_(panel) : std::nullopt;
    }

    // Without one, every panel is cancelled.
    void respondWith(Responder responder) { responder_ = std::move(responder); }
    // The panels shown, in order.
    const QList<FolderPanel>& shown() const { return shown_; }

private:
    Responder responder_;
    QList<FolderPanel> shown_;
};

} // namespace platform::sim
