#pragma once

#include "platform/Shared.h"
#include "platform/canvas/Appearance.h"

#include <QHash>

#include <functional>

namespace platform {

// The user's display options.
struct DisplayOptions {
    bool dark = false;
    bool increaseContrast = false;
    bool reduceTransparency = false;
    bool screenReader = false;

    Appearance appearance() const { return {dark, increaseContrast, reduceTransparency}; }
    friend bool operator==(const DisplayOptions&, const DisplayOptions&) = default;
};

// Reads the display options and tells observers when they change, on the main thread.
class DisplaySettings : public Shared<DisplaySettings> {
public:
    using Observer = std::function<void()>;

    virtual ~DisplaySettings() = default;
    virtual DisplayOptions options() const = 0;
    // The platform offers a glass material of its own.
    virtual bool hasNativeGlass() const = 0;
    // Windows can be translucent (a compositing manager runs).
    virtual bool hasCompositor() const = 0;
    int addObserver(Observer observer);
    void removeObserver(int token);
    int observerCount() const { return int(observers_.size()); }

protected:
    void notifyObservers();

private:
    QHash<int, Observer> observers_;
    int nextToken_ = 1;
};

// Observes the installed display settings, when there are any, for as long as it lives.
class DisplayObservation {
public:
    explicit DisplayObservation(DisplaySettings::Observer observer);
    ~DisplayObservation();
    DisplayObservation(const DisplayObservation&) = delete;
    DisplayObservation& operator=(const DisplayObservation&) = delete;

private:
    int token_ = 0;
};

} // namespace platform
