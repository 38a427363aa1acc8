/*
 * Hands out the process-wide text system, falling back to a Qt one built at first use, also after
 * install(nullptr).
 */
#include "platform/canvas/TextSystem.h"

#include "platform/canvas/QtTextSystem.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<TextSystem*> installed{nullptr};
}

TextSystem& TextSystem::shared()
{
    if (TextSystem* system = installed.load(std::memory_order_acquire))
        return *system;
    static QtTextSystem fallback;
    return fallback;
}

void TextSystem::install(TextSystem* system)
{
    installed.store(system, std::memory_order_release);
}

double TextSystem::lineHeight(const Font& font, bool usesFontLeading) const
{
    const FontMetrics m = metrics(font);
    // The descender counts as negative below the baseline: 12, -3 and leading 1 give 15, or 16
    // with leading.
    return m.ascender - m.descender + (usesFontLeading ? m.leading : 0);
}

} // namespace platform
