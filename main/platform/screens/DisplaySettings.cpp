/*
 * Keeps callbacks in a table keyed by token and runs them when a subclass reports a change;
 * DisplayObservation ties one entry to its own lifetime.
 */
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

DisplayObservation::DisplayObservation(DisplaySettings::Observer observer)
{
    if (DisplaySettings::isInstalled())
        token_ = DisplaySettings::shared().addObserver(std::move(observer));
}

DisplayObservation::~DisplayObservation()
{
    // Tokens start at 1, so 0 means that no settings were installed at construction.
    if (token_ && DisplaySettings::isInstalled())
        DisplaySettings::shared().removeObserver(token_);
}

} // namespace platform
