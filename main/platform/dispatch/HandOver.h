#pragma once

// Work handed to another thread through Qt's event queue crosses a lock that
// ThreadSanitizer cannot see (Qt is not built with it), so every such hand-over would
// be reported as a race. These mark the hand-over for it: the sender releases a token
// before posting, the receiver acquires it before running. Outside ThreadSanitizer
// builds they are nothing.

#if defined(__SANITIZE_THREAD__)
#define PAVRELLE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PAVRELLE_THREAD_SANITIZER 1
#endif
#endif

#ifdef PAVRELLE_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace platform::HandOver {

inline void release([[maybe_unused]] const void* token)
{
#ifdef PAVRELLE_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(token));
#endif
}

inline void acquire([[maybe_unused]] const void* token)
{
#ifdef PAVRELLE_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(token));
#endif
}

} // namespace platform::HandOver
