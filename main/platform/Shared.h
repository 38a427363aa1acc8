#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>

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
    static void install(T* service)
    {
        instance.store(service, std::memory_order_release);
        installs.fetch_add(1, std::memory_order_acq_rel);
    }
    // Counts installations, so that what was derived from one implementation (a queue
    // made by it, a function it handed out) can tell that another one has replaced it.
    static uint64_t installation() { return installs.load(std::memory_order_acquire); }

private:
    static inline std::atomic<T*> instance{nullptr};
    static inline std::atomic<uint64_t> installs{0};
};

} // namespace platform
