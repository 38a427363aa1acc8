#pragma once

#include "platform/Shared.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// A question or a notice to the user in its own window, run modally: the program is
// brought to the front first. Main thread only.
struct Alert {
    QString message;
    QString informativeText;
    // In order; the first is the default. Empty: one button of the system's ("OK").
    QStringList buttons;
    // A checkbox below the text, with its title and whether it starts ticked.
    std::optional<QString> checkboxTitle;
    bool checkboxOn = false;
    // The modal session ends (with `aborted`) when the program stops being the active one.
    bool endsWhenResigningActive = false;
};

struct AlertResponse {
    // The index of the button chosen; `aborted` when the session was stopped or aborted
    // without a button.
    int button = 0;
    bool checkboxOn = false;

    static constexpr int aborted = -1;
};

class Alerts : public Shared<Alerts> {
public:
    virtual ~Alerts() = default;
    // Shows the alert and returns once the user answered or the session was stopped.
    virtual AlertResponse runModal(const Alert& alert) = 0;
    // Ends the innermost modal session, which then returns `aborted`.
    virtual void stopModal() = 0;
    // How many modal sessions are running, the innermost counted last.
    virtual int modalDepth() const = 0;
};

} // namespace platform
