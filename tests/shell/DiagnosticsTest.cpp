/*
 * Checks the diagnostics report: the version line, the settings and counts, the block of recent
 * events and the copy on the pasteboard. The system version is compared with the kernel's own
 * answer and with small files written for the purpose. The other tests launch the delegate on a
 * simulated desktop, let it settle and read the report line by line. They share one process-wide
 * log, which the fixture empties around each test.
 */
#include "ShellTest.h"

#include "shell/Diagnostics.h"

#include "platform/system/SystemVersion.h"
#include "windows/L10n.h"
#include "windows/Log.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/utsname.h>

namespace {

constexpr int64_t tabKey = 48;
constexpr uint64_t command = 0x100000;
constexpr uint64_t option = 0x80000;

class DiagnosticsTest : public ShellTest {
protected:
    // The reset runs before the test body launches anything, so events from earlier tests do not
    // count. The one in the destructor keeps these events out of later tests.
    DiagnosticsTest() { Log::resetForTesting(); }
    ~DiagnosticsTest() override { Log::resetForTesting(); }

    // Builds a new report on each call, so the lines show the state at that moment.
    QStringList reportLines() { return Diagnostics::report(delegate()).split(u'\n'); }
    // Returns everything after the heading down to the end of the report, so it suits a block that
    // comes last. A missing heading gives an empty list, which fails the comparisons below instead
    // of reading out of range.
    static QStringList linesAfter(const QStringList& lines, const QString& heading)
    {
        const qsizetype at = lines.indexOf(heading);
        return at < 0 ? QStringList{} : lines.mid(at + 1);
    }
};

// Asks the kernel directly for the machine name, such as x86_64, as a value independent of the
// code under test. The structure starts zeroed, so a failed call gives an empty string.
QString machine()
{
    utsname name{};
    uname(&name);
    return QString::fromLatin1(name.machine);
}

} // namespace

TEST(SystemVersionTest, ArchitectureAndSystemComeFromTheMachine)
{
    EXPECT_EQ(platform::SystemVersion::architecture(), machine());
    // The version macro has to be a string literal, because it is joined with its neighbours at
    // compile time.
    EXPECT_TRUE(Diagnostics::versionLine().startsWith(QStringLiteral("Pavrelle " PAVRELLE_VERSION " (?) ") + machine() + ", "))
        << Diagnostics::versionLine().toStdString();

    // PRETTY_NAME wins over the other keys. Without it NAME and VERSION_ID are joined, as in
    // "Fedora 41", and NAME stands alone when there is no version. Surrounding quotes of either
    // kind go, escaped quotes inside lose their backslash, and comment lines are skipped.
    const struct {
        const char* contents;
        const char* expected;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"# comment\nNAME=Fedora\nVERSION_ID=41\n", "Fedora 41"},
        {"PRETTY_NAME='Odd \\\"quoted\\\" name'\n", "Odd \"quoted\" name"},
        {"NAME=Arch Linux\n", "Arch Linux"},
    };
    QTemporaryDir folder;
    for (const auto& example : cases) {
        const QString path = folder.filePath(QStringLiteral("os-release"));
        QFile file(path);
        // The cases share one path, so the file is emptied first; otherwise the end of a longer
        // text would remain behind a shorter one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(example.contents);
        // Closing writes the buffered text out before systemName opens the same path.
        file.close();
        EXPECT_EQ(platform::SystemVersion::systemName(path), QString::fromUtf8(example.expected)) << example.contents;
    }
    EXPECT_TRUE(platform::SystemVersion::systemName(folder.filePath(QStringLiteral("missing"))).startsWith("Linux "))
        << "without the file the kernel names the system";
}

TEST_F(DiagnosticsTest, ReportStatesSettingsAndCountsButNoTitle)
{
    platform::RunningApplication editor;
    editor.pid = 100;
    editor.localizedName = QStringLiteral("Editor");
    editor.bundleIdentifier = QStringLiteral("com.example.Editor");
    editor.regular = true;
    desktop().launch(editor, false);
    // The titles hold words that are easy to recognise, and the loop at the end searches the whole
    // report for them.
    desktop().openWindow(100, 10, {.title = QStringLiteral("Secret plan.txt")});
    desktop().openWindow(100, 11, {.title = QStringLiteral("Salaries.ods")});
    platform::RunningApplication browser = editor;
    browser.pid = 200;
    browser.localizedName = QStringLiteral("Chromium");
    browser.bundleIdentifier = QStringLiteral("org.chromium.Chromium");
    desktop().launch(browser, false);
    desktop().openWindow(200, 20, {.title = QStringLiteral("https://bank.example/account - Chromium")});
    desktop().setFrontmost(100, false);
    launchDelegate();
    settle();
    // One binding is on and one off, so the shortcut line has to tell the two states apart.
    hotkeyTap().setBindings({{tabKey, command, QStringLiteral("Tab"), true}, {tabKey, option, QStringLiteral("Tab"), false}});

    const QString report = Diagnostics::report(delegate());
    const QStringList lines = report.split(u'\n');
    // Guards the fixed indexes below, which would otherwise read past the end of a short report.
    ASSERT_GE(lines.size(), 12);
    EXPECT_EQ(lines[0], Diagnostics::versionLine());
    EXPECT_EQ(lines[3], "Accessibility trusted: on; services: on; tap failed: off");
    EXPECT_EQ(lines[4], "Key monitoring: running at annotated; Pavrelle enabled: on");
    EXPECT_EQ(lines[5], "Shortcuts: ⌘ Tab (on), ⌥ Tab (off); keep open: off");
    // The three windows are the editor's two and the browser's one. The next line names the
    // browser by its identifier and gives numbers only, so its window title stays out.
    EXPECT_EQ(lines[7], "Windows: 3 in 2 apps (0 on other Spaces, not yet read)");
    EXPECT_EQ(lines[8], "  org.chromium.Chromium: 1 windows, 0 strips read, 0 tabs, 0 groups, tab switching on");
    EXPECT_EQ(lines[10], "Login item: off; updates: not configured");
    for (const char* secret : {"Secret", "Salaries", "bank.example", "account"})
        EXPECT_FALSE(report.contains(QLatin1String(secret))) << secret;
}

TEST_F(DiagnosticsTest, EventsBlockListsTheNewestEightyAndMarksErrors)
{
    launchDelegate();
    settle();
    // Launching writes events of its own, such as the start of the services, so the log is emptied
    // again once everything has settled.
    Log::resetForTesting();
    EXPECT_EQ(linesAfter(reportLines(), "Recent events (newest last):"), QStringList{"  (none)"});
    EXPECT_FALSE(reportLines().contains("Counters:")) << "no counter, no block";

    // 199 notices and one error make 200 events. The newest 80 are the notices 120 to 198, which
    // are 79, and the error, so the list has to begin with event 120.
    for (int i = 0; i < 199; ++i)
        Log::notice(Log::Category::app, QStringLiteral("event %1").arg(i));
    Log::error(Log::Category::tap, QStringLiteral("taps refused"));
    const QStringList events = linesAfter(reportLines(), "Recent events (newest last):");
    ASSERT_EQ(events.size(), Diagnostics::reportedEvents);
    EXPECT_TRUE(events.first().endsWith(" [app] event 120")) << events.first().toStdString();
    EXPECT_TRUE(events.last().endsWith("Z [tap] ERROR taps refused")) << events.last().toStdString();
    EXPECT_TRUE(events[1].contains("Z [app] event 121")) << "notices carry no level word";
}

TEST_F(DiagnosticsTest, CopyingPutsTheReportOnThePasteboardBeforeTellingSo)
{
    launchDelegate();
    settle();
    // Filled from inside the alert handler, so it holds what was on the pasteboard while the alert
    // was up. It stays empty if no alert appears, and reading the pasteboard afterwards could not
    // prove the order.
    std::optional<QString> pastedWhenShown;
    alerts().respondWith([&](const platform::Alert&) {
        pastedWhenShown = pasteboard().string();
        return platform::AlertResponse{};
    });
    delegate().copyDiagnostics();
    ASSERT_TRUE(pastedWhenShown);
    EXPECT_TRUE(pastedWhenShown->startsWith("Pavrelle "));
    EXPECT_EQ(linesStartingWith("app", "diagnostics copied"), 1);
    ASSERT_EQ(alerts().shown().size(), 1);
    EXPECT_EQ(alerts().shown().first().message, L10n::text("診断情報をコピーしました"));
}
