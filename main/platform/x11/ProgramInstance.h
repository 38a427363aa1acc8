#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <sys/types.h>

namespace platform::x11 {

// One running program per user and display. The first holds a lock in the user's private
// runtime folder and answers on a local socket beside it; a later start asks it to show
// itself and ends. A relaunched instance asks the one that started it to quit and waits for
// it to end before going on, so that never two instances hold the keys.
class ProgramInstance : public QObject {
    Q_OBJECT
public:
    // Set by a relaunch: the process id of the instance the new one replaces.
    static inline const char* replacesVariable = "PAVRELLE_REPLACES";
    // How long a relaunched instance waits for the one it replaces to end.
    static constexpr int replaceWaitMs = 10000;
    // How long a later start waits for the running instance to take its request.
    static constexpr int requestWaitMs = 2000;

    enum class Outcome { running, handedOver, failed };

    // Becomes the running instance, or hands the start over to the one that runs. `display`
    // names the X display ($DISPLAY).
    static std::pair<Outcome, std::unique_ptr<ProgramInstance>> claim(const QByteArray& display);
    ~ProgramInstance() override;

    // A later start asked to be shown.
    std::function<void()> onShow;
    // The relaunched instance is ready to take over.
    std::function<void()> onReplace;
    // Only the process started by this instance's relaunch may replace it.
    void expectReplacement(pid_t pid) { replacement_ = pid; }

    static QString folder();

private:
    ProgramInstance(int lockFd, QString socketPath);
    void accept();

    int lockFd_;
    QString socketPath_;
    QLocalServer server_;
    pid_t replacement_ = 0;
};

} // namespace platform::x11
