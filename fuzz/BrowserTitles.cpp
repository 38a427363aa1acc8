// Chromium tab labels, window titles and tab-group labels: texts that web pages choose.
#include "FuzzInput.h"

#include "browser/BrowserGroupLabels.h"
#include "browserdata/BrowserTitle.h"

// Decodes the input once and hands the same text to each title and label function. A trap stops
// the run if a parsed title outgrows its text or a tab count is negative; the other calls only
// have to return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = FuzzInput::text(data, size);
    const BrowserTitle::Parsed parsed = BrowserTitle::parse(text);
    if (parsed.title.size() > text.size())
        __builtin_trap();
    BrowserTitle::clean(text);
    BrowserTitle::windowCore(text);
    BrowserTitle::givenWindowName(text, parsed.title);
    BrowserTitle::givenWindowName(text, std::nullopt);
    BrowserGroupLabels::isPrivate(text);
    BrowserGroupLabels::profile(text);
    if (const auto count = BrowserGroupLabels::tabCount(text); count && *count < 0)
        __builtin_trap();
    BrowserGroupLabels::groupName(text);
    return 0;
}
