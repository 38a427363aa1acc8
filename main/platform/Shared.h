#pragma once

#include <atomic>
#include <cassert>

namespace platform {

// The one installed implementation of a platform service. The program installs
// the X11 desktop's, tests install the simulated desktop's.
template <class T>
class Shared {
public:
    static T& shared()
    {
        T* current = instance.load(std::memory_order_acquire);
        assert(current && "platform service used before one was installed");
        return *current;
    }
    static bool isInstalled() { return instance.load(std::memory_order_acquire) != nullptr; }
    static void install(T* service) { instance.store(service, std::memory_order_release); }

private:
    static inline std::atomic<T*> instance{nullptr};
};

} // namespace platform
