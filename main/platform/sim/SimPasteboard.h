/*
 * Holds one optional text in memory: setting replaces it, and reading after a clear gives nullopt.
 */
#pragma once

#include "platform/application/Pasteboard.h"

namespace platform::sim {

class SimPasteboard final : public Pasteboard {
public:
    void clearContents() override { text_.reset(); }
    void setString(const QString& text) override { text_ = text; }
    std::optional<QString> string() const override { return text_; }

private:
    std::optional<QString> text_;
};

} // namespace platform::sim
