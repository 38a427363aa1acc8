/*
 * Leaves the id of this process in the child's environment and, once the child has started, gives
 * the child's id to the program instance, so that each side can know the other.
 */
#include "platform/x11/X11Relauncher.h"

#include "platform/x11/ProgramInstance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

namespace platform::x11 {

bool X11Relauncher::relaunch()
{
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    // The first argument is the program's own path, which is already set above.
    process.setArguments(QCoreApplication::arguments().mid(1));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ProgramInstance::replacesVariable), QString::number(getpid()));
    process.setProcessEnvironment(environment);
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        return false;
    instance_.expectReplacement(pid_t(pid));
    return true;
}

} // namespace platform::x11
