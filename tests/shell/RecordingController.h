/*
 * Records what a caller asks of the switcher controller interface, so a test can compare it as
 * plain text. Actions go through note, which appends one line per call to a shared list, in the
 * order they arrive. Window lists and callbacks are kept in public fields, where the test can read
 * or invoke them. Nothing is carried out: no window opens and no repeat timer runs.
 */
#pragma once

#include "shell/SwitcherControllerSeam.h"

#include <QStringList>

#include <memory>

// Stands in for the switcher controller: writes down each call, keeps what it was given.
class RecordingController final : public SwitcherControllerSeam {
public:
    // Outlives the controller, so a test can tell that nothing called a controller that is gone.
    std::shared_ptr<QStringList> calls = std::make_shared<QStringList>();
    // Holds each list passed to update, newest last. update leaves no line in calls, so its order
    // among the other calls is not recorded.
    QList<QList<WindowItem>> updates;
    // Empty until setOpensWithSearch is called, and calling an empty std::function throws.
    std::function<bool()> opensWithSearch;
    std::function<void()> arrowRepeat;
    bool showsOtherSpaces = true;

    void setOpensWithSearch(std::function<bool()> f) override { opensWithSearch = std::move(f); }
    void update(const QList<WindowItem>& items) override { updates.append(items); }
    bool showsOtherSpaceWindows() const override { return showsOtherSpaces; }
    void removeIcons(pid_t pid) override { note(QStringLiteral("removeIcons %1").arg(pid)); }

    void tab(bool backward, bool verifyModifier, bool repeats, SessionNumber session) override
    {
        // The flags read as 1 or 0, because arg formats a bool as an integer: a backward tab
        // starts with "tab backward=1".
        note(QStringLiteral("tab backward=%1 verifyModifier=%2 repeats=%3 session=%4")
                 .arg(backward)
                 .arg(verifyModifier)
                 .arg(repeats)
                 .arg(session));
    }
    void beginSearch(const std::optional<platform::KeyEvent>& event) override
    {
        // Only the key of the event is written, so key 3 reads "beginSearch 3"; a missing event
        // reads "beginSearch none".
        note(QStringLiteral("beginSearch %1").arg(event ? QString::number(event->key) : QStringLiteral("none")));
    }
    void cancelIfOutsidePanels(QPointF p) override
    {
        note(QStringLiteral("cancelIfOutsidePanels %1,%2").arg(p.x()).arg(p.y()));
    }
    void moveHorizontal(int step) override { note(QStringLiteral("moveHorizontal %1").arg(step)); }
    void stepRow(int step, bool wraps) override { note(QStringLiteral("stepRow %1 wraps=%2").arg(step).arg(wraps)); }
    void repeatArrow(std::function<void()> step) override
    {
        // The step is stored without being run, so a test plays a repeat by calling arrowRepeat
        // itself. stopArrowRepeat leaves the stored step in place.
        note(QStringLiteral("repeatArrow"));
        arrowRepeat = std::move(step);
    }
    void stopRepeat() override { note(QStringLiteral("stopRepeat")); }
    void stopArrowRepeat() override { note(QStringLiteral("stopArrowRepeat")); }
    void commit() override { note(QStringLiteral("commit")); }
    void openSelected() override { note(QStringLiteral("openSelected")); }
    void goBack() override { note(QStringLiteral("goBack")); }
    void cancel() override { note(QStringLiteral("cancel")); }
    void closeSelected() override { note(QStringLiteral("closeSelected")); }
    void minimizeSelected() override { note(QStringLiteral("minimizeSelected")); }
    void hideSelectedApp() override { note(QStringLiteral("hideSelectedApp")); }
    void quitSelectedApp() override { note(QStringLiteral("quitSelectedApp")); }
    void newTabSelected() override { note(QStringLiteral("newTabSelected")); }
    void togglePinSelectedApp() override { note(QStringLiteral("togglePinSelectedApp")); }

private:
    void note(const QString& call) { calls->append(call); }
};
