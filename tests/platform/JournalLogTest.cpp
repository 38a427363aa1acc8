#include "platform/log/JournalLog.h"

#include <gtest/gtest.h>

TEST(JournalLog, DebugLinesOnlyWhenAskedForAndMessagesAreNeverFormats)
{
    const bool wasSet = qEnvironmentVariableIsSet("PAVRELLE_DEBUG");
    const QByteArray old = qgetenv("PAVRELLE_DEBUG");

    qunsetenv("PAVRELLE_DEBUG");
    platform::JournalLog quiet;
    EXPECT_FALSE(quiet.isEnabled(platform::LogLevel::debug));
    EXPECT_TRUE(quiet.isEnabled(platform::LogLevel::notice));
    EXPECT_TRUE(quiet.isEnabled(platform::LogLevel::error));
    qputenv("PAVRELLE_DEBUG", "1");
    EXPECT_TRUE(platform::JournalLog().isEnabled(platform::LogLevel::debug));

    // Whether or not a journal is running, a text full of conversions is written as it is.
    quiet.write("io.pavrelle.Pavrelle", "app", platform::LogLevel::notice, "%s%s%n %d\nsecond line");

    if (wasSet)
        qputenv("PAVRELLE_DEBUG", old);
    else
        qunsetenv("PAVRELLE_DEBUG");
}
