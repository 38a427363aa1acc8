#include "platform/screens/DisplaySettings.h"

namespace platform {

int DisplaySettings::addObserver(Observer observer)
{
    const int token = nextToken_++;
    observers_.insert(token, std::move(observer));
    return token;
}

void DisplaySettings::removeObserver(int token)
{
    observers_.remove(token);
}

void DisplaySettings::notifyObservers()
{
    // An observer may add or remove observers while it runs.
    const QHash<int, Observer> current = observers_;
    for (const Observer& observer : current)
        observer();
}

} // namespace platform
