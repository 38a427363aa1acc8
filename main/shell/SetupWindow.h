#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QWidget;
class HotkeyTap;
class SwitcherController;

// The two-step setup guide: step 0 asks for the accessibility permission and offers the
// language, step 1 teaches the switcher keys and offers the browsers' data folders. Everything outside the window is reached
// through the callbacks the application delegate installs. Main thread only.
class SetupWindow : public QObject {
    Q_OBJECT
public:
    static constexpr int stepCount = 2;

    // The switcher is closed whenever the window shows; the key taps tell which keys step 1 teaches.
    SetupWindow(SwitcherController& controller, HotkeyTap& hotkeyTap);
    ~SetupWindow() override;

    // Shows the window at step 0, building it on the first showing.
    void showOnboarding();
    // Re-renders a visible window at its first step; nothing otherwise.
    void refreshStatus();
    bool isVisible() const;

    std::function<bool()> isReady;
    std::function<void()> onCheckPermission;
    std::function<void()> onOpenAccessibility;
    std::function<void()> onRestart;
    std::function<void()> onFinish;
    std::function<void()> onSeen;
    std::function<void()> onDefer;
    // The names of the browsers running with their accessibility tree off, each once.
    std::function<QStringList()> browsersWithoutAccessibility;

    // What the window's controls do.
    void back();
    void next();
    void closeWindow();
    void openAccessibility();
    void restart();
    // The language pop-up chose the entry at this index of the languages offered.
    void changeLanguage(int index);
    // The program became the active one.
    void becameActive();
    // A browser button of step 1 asked to grant the data folder of the installed browser at this index.
    void allowBrowser(int index);

    int step() const { return step_; }
    // The window, once built; null before the first showing.
    QWidget* window() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Window;

    void fitPage();
    void build();
    void render();
    void windowWillClose();
    QWidget* permissionPage();
    QWidget* shortcutsPage();
    QPushButton* button(const QString& title, std::function<void()> action);

    SwitcherController& controller_;
    HotkeyTap& hotkeyTap_;
    std::unique_ptr<Window> window_;
    bool didFinish_ = false;
    bool isRestarting_ = false;
    int step_ = 0;
    QLabel* title_ = nullptr;
    QLabel* progress_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    // Compared only: the scroll area's events reach the filter while it is destroyed.
    const QObject* scrollViewport_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* laterButton_ = nullptr;
};
