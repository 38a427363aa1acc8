// The search's folding and splitting, on any text a window title or a query may hold.
#include "FuzzInput.h"

#include "switcher/SearchText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = FuzzInput::text(data, size);
    SearchText::folded(text);
    for (const QString& term : SearchText::terms(text))
        if (term.isEmpty())
            __builtin_trap();
    return 0;
}
