// The settings file as a crash, a full disk or a hand edit may leave it.
#include "FuzzInput.h"

#include "platform/settings/SettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzInput::Folder folder;
    const QString path = folder.write(QStringLiteral("settings.json"), FuzzInput::bytes(data, size));
    platform::SettingsStore store(path);
    // A file that cannot be read is kept aside and the store starts empty; a readable one
    // answers every key it lists.
    if (!store.loadProblem().isEmpty() && !store.storedKeys().isEmpty())
        __builtin_trap();
    for (const QString& key : store.storedKeys())
        if (!store.value(key))
            __builtin_trap();
    return 0;
}
