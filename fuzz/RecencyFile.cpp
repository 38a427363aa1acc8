// The window-recency file as a crash or another version may leave it.
#include "FuzzInput.h"

#include "platform/sim/VirtualDispatcher.h"
#include "windows/RecencyStore.h"

// Writes the input to a file, loads it into a recency store and traps when the store then holds
// more entries than its limit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::sim::VirtualDispatcher dispatcher;
    // The static initializer installs the dispatcher once, before the first store is made.
    static const bool installed = (platform::Dispatcher::install(&dispatcher), true);
    static FuzzInput::Folder folder;
    (void)installed;
    const QString path = folder.write(QStringLiteral("window-recency.json"), FuzzInput::bytes(data, size));
    RecencyStore store(path);
    store.load();
    if (store.savedCount() > RecencyStore::limit)
        __builtin_trap();
    return 0;
}
