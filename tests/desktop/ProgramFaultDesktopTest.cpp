#include "desktop/support/PanelDesktopTest.h"
#include "desktopdriver/VirtualKeys.h"

#include <QFile>
#include <QFileInfo>

#include "platform/x11/ClientReader.h"

#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <csignal>

#include <unistd.h>

using platform::x11::ClientReader;
using platform::x11::Connection;

using namespace VirtualKeys;

namespace {

// Sessions made in a row where a fault could hide in the second try.
constexpr int kRounds = 3;
// The panel opens with the History entry besides one entry per application.
constexpr int kHistoryEntries = 1;
// A user that is not the one running the tests.
const QString kOtherUser = QStringLiteral("65534");
const QString kIdle = QStringLiteral("600");

// Many windows of one application on one connection of their own, which go all at once when
// the application ends, as a killed application's do.
class ApplicationWindows {
public:
    static std::unique_ptr<ApplicationWindows> create(VirtualDesktop& desktop, pid_t pid, const QByteArray& wmClass, int count)
    {
        auto c = Connection::open(desktop.display());
        if (!c)
            return nullptr;
        std::unique_ptr<ApplicationWindows> made(new ApplicationWindows(std::move(c)));
        Connection& x = *made->c_;
        const QByteArray classHint = wmClass.toLower() + '\0' + wmClass + '\0';
        const auto owner = uint32_t(pid);
        for (int i = 0; i < count; ++i) {
            const xcb_window_t w = xcb_generate_id(x.xcb());
            xcb_create_window(x.xcb(), XCB_COPY_FROM_PARENT, w, x.root(), 0, 0, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              XCB_COPY_FROM_PARENT, 0, nullptr);
            const QByteArray title = wmClass + ' ' + QByteArray::number(i);
            xcb_change_property(x.xcb(), XCB_PROP_MODE_REPLACE, w, x.ewmh()->_NET_WM_NAME, x.ewmh()->UTF8_STRING, 8,
                                uint32_t(title.size()), title.constData());
            xcb_change_property(x.xcb(), XCB_PROP_MODE_REPLACE, w, x.ewmh()->_NET_WM_PID, XCB_ATOM_CARDINAL, 32, 1, &owner);
            xcb_icccm_set_wm_class(x.xcb(), w, uint32_t(classHint.size()), classHint.constData());
            xcb_map_window(x.xcb(), w);
            made->windows_.append(w);
        }
        x.flush();
        ClientReader reader(desktop.x());
        const bool managed = desktop.waitUntil([&] {
            const auto listed = reader.clientList().value.value_or(QList<xcb_window_t>{});
            return std::all_of(made->windows_.begin(), made->windows_.end(), [&](xcb_window_t w) { return listed.contains(w); });
        });
        return managed ? std::move(made) : nullptr;
    }

    // The server destroys every window of a connection that ends.
    void end() { c_.reset(); }

private:
    explicit ApplicationWindows(std::unique_ptr<Connection> c) : c_(std::move(c)) {}
    std::unique_ptr<Connection> c_;
    QList<xcb_window_t> windows_;
};

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The program on a desktop with the accessibility switch on, where other applications
// misbehave: they stop answering, end in the middle of its work, or publish absurd values.
class ProgramFaultDesktopTest : public PanelDesktopTest {
protected:
    using Tiles = ProgramPanel::Tiles;

    // A process that only waits, whose pid windows of the test claim.
    pid_t idleProcess(const QStringList& prefix = {})
    {
        clients_.push_back(ChildProcess::start(prefix + QStringList{QStringLiteral("sleep"), kIdle}));
        return clients_.back() ? clients_.back()->pid() : 0;
    }
    // Puts the test's window in front and starts the program through `launcher`.
    void startProgramThrough(const QStringList& launcher)
    {
        receiver_ = KeyReceiver::create(desktop());
        ASSERT_TRUE(receiver_) << "the window in front did not get the focus";
        desktop().wakeOn(receiver_->fd());
        program_ = RunningProgram::start(desktop(), false, {}, launcher);
        ASSERT_TRUE(program_) << "pavrelle did not start";
        panel_ = ProgramPanel::connect(desktop(), *program_, *receiver_);
        ASSERT_TRUE(panel_);
    }
    static bool lists(const Tiles& tiles, const QString& name)
    {
        return std::any_of(tiles.begin(), tiles.end(), [&](const auto& t) { return t.name.startsWith(name); });
    }

    // Opens the panel, waits for entries that `accepted` takes (when given), and lets Super go
    // again, which closes the panel. Absent when the panel did not open or close, or showed
    // other entries.
    std::optional<Tiles> switchOnce(const std::function<bool(const Tiles&)>& accepted)
    {
        if (!panel_->open()) {
            ADD_FAILURE() << "Super+Tab did not show the panel";
            return std::nullopt;
        }
        const auto tiles = accepted ? panel_->waitForTiles(accepted) : std::optional<Tiles>(Tiles{});
        desktop().release(x(kCommand));
        if (!desktop().waitUntil([&] { return !panel_->shown(); })) {
            ADD_FAILURE() << "letting Super go did not close the panel";
            return std::nullopt;
        }
        return tiles;
    }
    // The program answers and has not ended.
    void expectRunning()
    {
        EXPECT_FALSE(program_->exitStatus()) << "pavrelle ended";
        EXPECT_TRUE(program_->waitUntilIdle(desktop())) << "pavrelle does not answer";
    }
};

TEST_F(ProgramFaultDesktopTest, AnApplicationThatStopsAnsweringKeepsItsEntryAndThePanelStillOpens)
{
    const QString alpha = QStringLiteral("Alpha"), stopped = QStringLiteral("Stopped");
    ASSERT_TRUE(startTerminal(alpha));
    ASSERT_TRUE(startTerminal(stopped));
    const pid_t hung = clients_.back()->pid();
    ASSERT_EQ(kill(hung, SIGSTOP), 0);
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // Its windows are still there: only the application does not answer.
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(switchOnce([&](const Tiles& t) { return lists(t, alpha) && lists(t, stopped); }));
    }
    expectRunning();
    kill(hung, SIGCONT);
}

TEST_F(ProgramFaultDesktopTest, AnApplicationKilledWhileItsWindowsAreCheckedLeavesTheNextPanel)
{
    const QString alpha = QStringLiteral("Alpha");
    ASSERT_TRUE(startTerminal(alpha));
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const QString name = QStringLiteral("Victim%1").arg(round);
        const pid_t victim = idleProcess();
        auto windows = ApplicationWindows::create(desktop(), victim, name.toLatin1(), 40);
        ASSERT_TRUE(windows) << "the application's windows were not managed";
        // The window in front hears the shortcut until the program has taken it.
        if (!program_)
            ASSERT_NO_FATAL_FAILURE(startProgram());
        // Opening the panel sends the check over every window; the application ends meanwhile.
        ASSERT_TRUE(panel_->open()) << "Super+Tab did not show the panel";
        kill(victim, SIGKILL);
        windows->end();
        desktop().release(x(kCommand));
        ASSERT_TRUE(desktop().waitUntil([&] { return !panel_->shown(); }));
        EXPECT_TRUE(switchOnce([&](const Tiles& t) { return lists(t, alpha) && !lists(t, name); }))
            << "the ended application is left out of the next panel";
    }
    expectRunning();
}

TEST_F(ProgramFaultDesktopTest, TheAccessibilityBusRestartedWhileItRunsLeavesTheSwitcherWorking)
{
    const QString alpha = QStringLiteral("Alpha");
    ASSERT_TRUE(startTerminal(alpha));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(switchOnce([&](const Tiles& t) { return lists(t, alpha); }));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(desktop().restartAccessibilityBus()) << "the accessibility bus did not come back";
        // Qt publishes the program's own panel on the bus it met at launch only, so the
        // entries are not read again here: the panel must still open and close.
        for (int session = 0; session < 2; ++session)
            EXPECT_TRUE(switchOnce({}));
    }
    expectRunning();
}

TEST_F(ProgramFaultDesktopTest, WindowsWithAbsurdPropertiesAreListedAndDoNoHarm)
{
    struct Case {
        const char* what;
        std::function<void(TestWindow::Spec&)> shape;
        QByteArray rawTitle; // _NET_WM_NAME as bytes, when a QString title cannot carry them
        QStringList owner;   // how the process the window claims is started
    };
    const QList<uint32_t> oneByOne{1, 1, 0xff336699};
    // A header that promises ten billion pixels, followed by a few.
    const QList<uint32_t> huge{100000, 100000, 0xff000000, 0xffffffff, 0xff00ff00};
    const QString megabyteTitle(1024 * 1024, u'M');
    const Case cases[] = {
        {"a 1x1 icon", [&](TestWindow::Spec& s) { s.icon = oneByOne; }, {}, {}},
        {"a 100000x100000 icon", [&](TestWindow::Spec& s) { s.icon = huge; }, {}, {}},
        {"a title of a megabyte", [&](TestWindow::Spec& s) { s.title = megabyteTitle; }, {}, {}},
        {"a title that is not UTF-8", {}, QByteArray("bad \xff\xfe \xc3\x28 \xed\xa0\x80 title \xf4\x90\x80\x80", 22), {}},
        {"the pid of another user's process", {}, {}, {QStringLiteral("setpriv"), QStringLiteral("--reuid=") + kOtherUser,
                                                   QStringLiteral("--regid=") + kOtherUser, QStringLiteral("--clear-groups")}},
    };
    std::vector<std::unique_ptr<TestWindow>> windows;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each window claims a process of its own, so each is an application of its own.
        const pid_t owner = idleProcess(c.owner);
        ASSERT_GT(owner, 0);
        TestWindow::Spec spec;
        spec.title = QStringLiteral("Absurd");
        spec.pid = uint32_t(owner);
        if (c.shape)
            c.shape(spec);
        windows.push_back(managedWindow(spec));
        ASSERT_TRUE(windows.back()) << "the window was not managed";
        if (!c.rawTitle.isEmpty()) {
            Connection& x = desktop().x();
            xcb_change_property(x.xcb(), XCB_PROP_MODE_REPLACE, windows.back()->id(), x.ewmh()->_NET_WM_NAME,
                                x.ewmh()->UTF8_STRING, 8, uint32_t(c.rawTitle.size()), c.rawTitle.constData());
            x.flush();
        }
    }
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // One entry for each window's process and one for the window in front.
    const qsizetype expected = qsizetype(std::size(cases)) + 1 + kHistoryEntries;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(switchOnce([&](const Tiles& t) { return t.size() == expected; }));
    }
    expectRunning();
}

// Settings written at launch (a first start records that older settings were looked for)
// into a configuration folder that cannot take them.
TEST_F(ProgramFaultDesktopTest, SettingsThatCannotBeWrittenLeaveTheOldFileWholeAndOneErrorLine)
{
    struct Case {
        const char* what;
        QString mount; // run in a mount namespace of the program's own, with its settings folder as $d
    };
    const Case cases[] = {
        {"a read-only folder", QStringLiteral("mount --bind -o ro \"$d\" \"$d\"")},
        {"a full disk", QStringLiteral("cp -a \"$d\" \"$d.kept\" && mount -t tmpfs -o size=64k tmpfs \"$d\" && cp -a \"$d.kept\"/. \"$d\" "
                                       "&& { head -c 1M /dev/zero >\"$d/filler\" 2>/dev/null; true; }")},
    };
    const QString settingsFolder = QStringLiteral("d=\"$XDG_CONFIG_HOME/Pavrelle\" && ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList launcher{QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
                                   settingsFolder + c.mount + QStringLiteral(" && exec \"$@\""), QStringLiteral("sh")};
        ASSERT_NO_FATAL_FAILURE(startProgramThrough(launcher));
        const QByteArray before = bytesOf(program_->settingsFile());
        ASSERT_FALSE(before.isEmpty());
        expectRunning();
        // What the program itself sees, inside its own mounts.
        const QString seen = QStringLiteral("/proc/%1/root%2").arg(program_->pid()).arg(program_->settingsFile());
        EXPECT_EQ(bytesOf(seen), before) << "the old settings file is not whole";
        const QString output = program_->errorOutput();
        EXPECT_EQ(output.count(QStringLiteral("could not be written")), 1) << output.toStdString();
        // It goes on working with the settings it has in memory.
        const std::optional<Tiles> tiles = switchOnce([](const Tiles& t) { return !t.isEmpty(); });
        EXPECT_TRUE(tiles);
        EXPECT_EQ(bytesOf(seen), before);
        panel_.reset();
        program_.reset();
    }
}
