#pragma once

#include "platform/Shared.h"

#include <QString>

#include <optional>

namespace platform {

// The general pasteboard (the clipboard). Main thread only.
class Pasteboard : public Shared<Pasteboard> {
public:
    virtual ~Pasteboard() = default;
    virtual void clearContents() = 0;
    virtual void setString(const QString& text) = 0;
    // Absent when it holds no text.
    virtual std::optional<QString> string() const = 0;
};

} // namespace platform
