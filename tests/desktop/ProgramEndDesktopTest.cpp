#include "desktop/support/DesktopTest.h"
#include "desktop/support/FolderChanges.h"
#include "desktop/support/KeyReceiver.h"
#include "desktop/support/RunningProgram.h"
#include "desktopdriver/VirtualKeys.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <unistd.h>

using namespace VirtualKeys;

namespace {

constexpr int windowCount = 100;
// The crash this guards against came once in several endings.
constexpr int endings = 12;
// Sessions started in a row just before the end, each sending one more check.
constexpr int checksBeforeEnd = 8;
const QString recencyFolder = QStringLiteral("/Pavrelle");
const QString recencyFile = recencyFolder + QStringLiteral("/window-recency.json");

// How many windows the saved window order lists; absent when the file is missing or is not
// one whole JSON list.
std::optional<qsizetype> savedWindowCount(const RunningProgram& program)
{
    QFile file(program.dataHome() + recencyFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array().size();
}

} // namespace

// The program on a desktop with a terminal and a hundred windows of one application, in
// front of which a window takes the keys, ended while threads of its own are busy with them.
class ProgramEndDesktopTest : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        // Another application to switch to.
        terminal_ = desktop().launch({QStringLiteral("xterm"), QStringLiteral("-title"), QStringLiteral("Terminal")});
        ASSERT_TRUE(desktop().waitForClientNamed(QStringLiteral("xterm"))) << "the terminal did not start";
        const auto self = uint32_t(getpid());
        for (int i = 0; i < windowCount; ++i) {
            windows_.push_back(managedWindow({.title = QStringLiteral("window %1").arg(i), .pid = self}));
            ASSERT_TRUE(windows_.back()) << "window " << i << " was not managed";
        }
    }

    // Starts the program and, once it has saved the order of every window, switches several
    // times in a row: each session's start sends the window store's check over every listed
    // window and application to threads of their own. Returns once the first switch has been
    // made, while the program is still at the others.
    std::unique_ptr<RunningProgram> startChecking()
    {
        // A window of its own in front for each start: the last ending left another one there.
        fronts_.push_back(KeyReceiver::create(desktop()));
        auto program = fronts_.back() ? RunningProgram::start(desktop()) : nullptr;
        if (!program || !waitUntilSaved(*program) || !program->openSwitcher(desktop(), *fronts_.back()))
            return nullptr;
        const xcb_window_t before = desktop().activeWindow();
        desktop().release(x(kCommand));
        for (int i = 0; i < checksBeforeEnd; ++i)
            desktop().chord({x(kCommand)}, x(kTab));
        if (!desktop().waitUntil([&] { return desktop().activeWindow() != before; }))
            return nullptr;
        return program;
    }

    // Ended before the program had seen the windows, or after the X server went, which tells of
    // no window the program has not seen yet, the program would have no order of them to save.
    bool waitUntilSaved(const RunningProgram& program)
    {
        saved_.push_back(FolderChanges::watch(program.dataHome() + recencyFolder));
        FolderChanges* changes = saved_.back().get();
        if (!changes)
            return false;
        desktop().wakeOn(changes->fd());
        return desktop().waitUntil([&] {
            changes->drain();
            return savedWindowCount(program).value_or(0) >= windowCount;
        });
    }

    // It exited with status 0 (a crash ends it by a signal) and saved the whole window order.
    static void expectEndedCleanly(const RunningProgram& program)
    {
        EXPECT_EQ(program.exitStatus(), 0);
        const auto saved = savedWindowCount(program);
        EXPECT_TRUE(saved) << "the window order is missing or not whole";
        EXPECT_GE(saved.value_or(0), windowCount);
    }

    std::unique_ptr<ChildProcess> terminal_;
    std::vector<std::unique_ptr<TestWindow>> windows_;
    std::vector<std::unique_ptr<KeyReceiver>> fronts_;
    // Each program's data folder, watched by the desktop's waits until the desktop has gone.
    std::vector<std::unique_ptr<FolderChanges>> saved_;
};

TEST_F(ProgramEndDesktopTest, EndedDuringTheCheckOfAHundredWindowsItExitsWithStatusZeroAndSavesTheWholeOrder)
{
    for (int ending = 0; ending < endings; ++ending) {
        SCOPED_TRACE(ending);
        auto program = startChecking();
        ASSERT_TRUE(program) << "pavrelle did not start or show its panel";
        ASSERT_TRUE(program->quit(VirtualDesktop::kWait)) << "SIGTERM ends the program";
        expectEndedCleanly(*program);
    }
}

TEST_F(ProgramEndDesktopTest, TheSessionBusGoingAwayDuringTheCheckEndsItWithStatusZeroAndSavesTheOrder)
{
    ASSERT_TRUE(desktop().startSessionBus());
    ASSERT_TRUE(desktop().turnAccessibilityOn());
    auto program = startChecking();
    ASSERT_TRUE(program) << "pavrelle did not start or show its panel";
    desktop().stopSessionBus();
    ASSERT_TRUE(program->waitForExit(VirtualDesktop::kWait)) << "the program outlived its session bus";
    expectEndedCleanly(*program);
}

TEST_F(ProgramEndDesktopTest, TheXServerGoingAwayDuringTheCheckEndsItWithStatusZeroAndSavesTheOrder)
{
    auto program = startChecking();
    ASSERT_TRUE(program) << "pavrelle did not start or show its panel";
    desktop().stopServer();
    ASSERT_TRUE(program->waitForExit(VirtualDesktop::kWait)) << "the program outlived its X server";
    expectEndedCleanly(*program);
}
