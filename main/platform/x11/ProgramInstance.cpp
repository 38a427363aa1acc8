/*
 * Keeps one instance per user and display by means of a file lock, with a local socket beside it
 * for requests. claim() settles the role: whoever gets the lock builds the object, which listens
 * on the socket; whoever does not sends one line to the holder and reports how that went. A
 * relaunched start goes a step further and waits for the lock after asking the holder to quit.
 * Lock and socket share a folder that must belong to the user, and the lock has to be held before
 * the socket path is touched.
 */
#include "platform/x11/ProgramInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::x11 {

namespace {
// The newline belongs to both texts: accept() waits for a whole line and compares it with its
// ending included.
const QByteArray showRequest = QByteArrayLiteral("show\n");
const QByteArray replaceRequest = QByteArrayLiteral("replace\n");

// The display's name made safe for a file name: ":1.0" → "1.0".
QString displayName(const QByteArray& display)
{
    // Letters, digits and dots stay and any other byte becomes an underscore, so ":1.0" gives
    // "_1.0" and a slash cannot lead into another folder.
    QString name;
    for (const char c : display)
        name += QChar::fromLatin1(std::isalnum(static_cast<unsigned char>(c)) || c == '.' ? c : '_');
    return name;
}

// The peer's credentials as the kernel states them.
std::optional<ucred> peer(const QLocalSocket& socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials;
}

// True when the path is this user's and no one else may write it.
bool ownedPrivately(const QString& path)
{
    struct stat info{};
    // lstat looks at a symbolic link itself, whose mode on Linux is 0777, so a link is refused.
    // Mode 0755 passes, 0775 does not.
    return lstat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid == getuid()
           && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The caller owns the socket, so the connection outlives this call and can be watched for its end.
// Connecting and writing may each take the full wait.
bool sendRequest(const QString& socketPath, const QByteArray& request, QLocalSocket& socket)
{
    if (!ownedPrivately(socketPath))
        return false;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(ProgramInstance::requestWaitMs))
        return false;
    socket.write(request);
    return socket.waitForBytesWritten(ProgramInstance::requestWaitMs);
}
} // namespace

QString ProgramInstance::folder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && ownedPrivately(runtime))
        return runtime;
    // mkpath also succeeds when the folder exists already, perhaps as someone else's; claim()
    // therefore checks the owner and mode again before using it.
    const QString own = QDir::tempPath() + QStringLiteral("/pavrelle-") + QString::number(getuid());
    QDir().mkpath(own);
    QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return own;
}

std::pair<ProgramInstance::Outcome, std::unique_ptr<ProgramInstance>> ProgramInstance::claim(const QByteArray& display)
{
    const QString base = folder();
    if (!ownedPrivately(base))
        return {Outcome::failed, nullptr};
    const QString name = QStringLiteral("pavrelle-") + displayName(display);
    const QString lockPath = base + u'/' + name + QStringLiteral(".lock");
    const QString socketPath = base + u'/' + name + QStringLiteral(".socket");
    // The lock counts, not the file, which stays behind after a run. O_CLOEXEC keeps programs
    // started from here from inheriting the descriptor and holding the lock after this process has
    // ended.
    const int lockFd = open(QFile::encodeName(lockPath).constData(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0)
        return {Outcome::failed, nullptr};

    const QByteArray replaces = qgetenv(replacesVariable);
    // Removed at once so that programs started later do not inherit it and take themselves for a
    // replacement.
    qunsetenv(replacesVariable);
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        QLocalSocket socket;
        if (replaces.isEmpty()) {
            const bool asked = sendRequest(socketPath, showRequest, socket);
            close(lockFd);
            return {asked ? Outcome::handedOver : Outcome::failed, nullptr};
        }
        // The instance being replaced quits once asked; its lock goes with its process.
        if (!sendRequest(socketPath, replaceRequest, socket)) {
            close(lockFd);
            return {Outcome::failed, nullptr};
        }
        // The result is not looked at: the blocking lock below decides whether the old holder has
        // let go.
        socket.waitForDisconnected(replaceWaitMs);
        if (flock(lockFd, LOCK_EX) != 0) {
            close(lockFd);
            return {Outcome::failed, nullptr};
        }
    }
    return {Outcome::running, std::unique_ptr<ProgramInstance>(new ProgramInstance(lockFd, socketPath))};
}

ProgramInstance::ProgramInstance(int lockFd, QString socketPath) : lockFd_(lockFd), socketPath_(std::move(socketPath))
{
    // A socket file left by a crashed process would make listening fail. Removing it is right only
    // because the lock is already held.
    QLocalServer::removeServer(socketPath_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(socketPath_);
    connect(&server_, &QLocalServer::newConnection, this, &ProgramInstance::accept);
}

ProgramInstance::~ProgramInstance()
{
    // Closing the server removes its socket file, so it comes before the lock is released; the
    // other way round it could remove the file of the next holder.
    server_.close();
    close(lockFd_);
}

void ProgramInstance::accept()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const std::optional<ucred> credentials = peer(*socket);
        if (!credentials || credentials->uid != getuid()) {
            socket->abort();
            continue;
        }
        const pid_t sender = credentials->pid;
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, sender] {
            // A request may arrive in pieces: "sho" stays buffered until the rest of its line is
            // there.
            if (!socket->canReadLine())
                return;
            const QByteArray request = socket->readLine();
            if (request == showRequest && onShow)
                onShow();
            // The connection stays open: the new instance waits for it to close with this process.
            else if (request == replaceRequest && replacement_ != 0 && sender == replacement_ && onReplace)
                onReplace();
        });
    }
}

} // namespace platform::x11
