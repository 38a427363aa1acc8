#pragma once

#include "platform/accessibility/Accessibility.h"

#include <optional>

namespace platform::x11 {

// Building read results and reading written values, alike for the X11 and the AT-SPI elements.
namespace AXReads {

inline AXRead value(AXValue v)
{
    return {AXError::success, std::move(v)};
}

inline AXRead failed(AXError error)
{
    return {error, std::nullopt};
}

// A value written as a truth: a boolean, or a number that is not zero.
inline std::optional<bool> truthOf(const AXValue& v)
{
    if (const bool* b = std::get_if<bool>(&v))
        return *b;
    if (const double* d = std::get_if<double>(&v))
        return *d != 0;
    return std::nullopt;
}

} // namespace AXReads

} // namespace platform::x11
