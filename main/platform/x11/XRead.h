#pragma once

#include <optional>
#include <utility>

namespace platform::x11 {

// Why a read of another client's window gave no value: the window is gone, it has
// no such property (or one of another type), or the server could not be asked.
enum class XStatus { ok, badWindow, noValue, failed };

template <class T>
struct XRead {
    XStatus status = XStatus::failed;
    std::optional<T> value;

    static XRead of(T v) { return {XStatus::ok, std::move(v)}; }
    static XRead fail(XStatus s) { return {s, std::nullopt}; }
    bool ok() const { return status == XStatus::ok; }
};

} // namespace platform::x11
