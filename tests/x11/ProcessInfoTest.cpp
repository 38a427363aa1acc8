/*
 * Tests the parsers for process details on fixed strings shaped like Linux's /proc files, then
 * asks for the launch time of the test process itself.
 */
#include "platform/x11/ProcessInfo.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace platform::x11;

TEST(ProcessInfoTest, EnvironmentValueIsFoundByWholeName)
{
    // The length is given because the text holds NUL bytes; 79 stops just before the NUL after
    // HOME's value, so the last entry ends with the data.
    const QByteArray environ("GIO_LAUNCHED_DESKTOP_FILE_PID=12\0GIO_LAUNCHED_DESKTOP_FILE=/a/b.desktop\0HOME=/h\0", 79);
    EXPECT_EQ(ProcessInfo::environmentValue(environ, "GIO_LAUNCHED_DESKTOP_FILE"), QStringLiteral("/a/b.desktop"));
    EXPECT_EQ(ProcessInfo::environmentValue(environ, "HOME"), QStringLiteral("/h"));
    EXPECT_FALSE(ProcessInfo::environmentValue(environ, "HOM"));
}

TEST(ProcessInfoTest, StartTicksSurviveOddCommandNames)
{
    const QByteArray tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 123456 20 21";
    EXPECT_EQ(ProcessInfo::startTicks("42 (xterm)" + tail), 123456);
    // The command name may itself hold blanks and brackets, so fields can be counted only from the
    // last closing bracket.
    EXPECT_EQ(ProcessInfo::startTicks("42 (a) (b c)" + tail), 123456);
    EXPECT_FALSE(ProcessInfo::startTicks("42 (short) S 1 2"));
    EXPECT_FALSE(ProcessInfo::startTicks("garbage"));
}

TEST(ProcessInfoTest, BootTimeComesFromTheBtimeLine)
{
    EXPECT_EQ(ProcessInfo::bootTime("cpu 1 2 3\nbtime 1700000000\nprocesses 5\n"), 1700000000);
    EXPECT_FALSE(ProcessInfo::bootTime("cpu 1 2 3\n"));
}

TEST(ProcessInfoTest, OwnLaunchTimeIsInThePast)
{
    auto launched = ProcessInfo::launchTime(getpid());
    ASSERT_TRUE(launched);
    // The current time is cut to whole seconds, hence the extra one.
    const double now = QDateTime::currentSecsSinceEpoch() + 1.0;
    EXPECT_LE(*launched, now);
    EXPECT_GT(*launched, now - 24 * 3600);
    EXPECT_FALSE(ProcessInfo::launchTime(-5));
}
