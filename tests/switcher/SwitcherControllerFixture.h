#pragma once

#include "support/SimDesktopTest.h"
#include "support/SimSwitcherEnvironment.h"

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* out) { *out << '[' << texts.join(", ").toStdString() << ']'; }

// A switcher controller on the simulated desktop with simulated browser services.
// Applications are launched on the desktop and their windows published to the
// controller as the window store would publish them.
class SwitcherControllerFixture : public SimDesktopTest, protected SimSwitcherEnvironment {
protected:
    using Rows = SwitcherController::Rows;
    using Kind = BrowserNavigationTarget::Kind;

    static inline const QString chrome = QStringLiteral("com.google.Chrome");
    static inline const QString slack = QStringLiteral("com.tinyspeck.slackmacgap");
    static inline const QString finder = QStringLiteral("com.apple.finder");

    SwitcherControllerFixture();

    // Launches an application named after the last part of its bundle identifier.
    void app(pid_t pid, const QString& bundleID);
    // A window row of a launched application, also opened on the desktop.
    WindowItem window(pid_t pid, uint32_t number, const QString& title);
    static BrowserNavigationTarget tab(const QString& token, const QString& title, bool active = false,
                                       std::optional<QString> url = std::nullopt,
                                       std::optional<QString> group = std::nullopt);
    static BrowserNavigationTarget group(const QString& token, const QString& name);
    static WindowItem withTarget(WindowItem row, const BrowserNavigationTarget& target);
    // Publishes the list and runs what is due.
    void publish(const Rows& list);
    // The provider's scan of the window finds these targets.
    void deliverSnapshot(const WindowItem& window, const QList<BrowserNavigationTarget>& targets);
    // The shortcut is pressed with its modifier held; the session number is the taps'.
    void open(SessionNumber session = 1);
    void release();

    QStringList tileLabels() const;
    QStringList peekLabels() const;
    QString selectedTileLabel() const;
    QString peekSelectedLabel() const;
    QString selectedID() const;
    // Index of the first tile of the process in the open session, -1 when none.
    int tileOf(pid_t pid) const;
};
