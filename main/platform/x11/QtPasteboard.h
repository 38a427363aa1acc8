/*
 * Declares the clipboard-backed pasteboard, which holds no state of its own between calls.
 */
#pragma once

#include "platform/application/Pasteboard.h"

namespace platform::x11 {

// The desktop's clipboard.
class QtPasteboard final : public Pasteboard {
public:
    void clearContents() override;
    void setString(const QString& text) override;
    std::optional<QString> string() const override;
};

} // namespace platform::x11
