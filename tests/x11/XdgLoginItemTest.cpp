/*
 * Tests the login item that is kept as a desktop entry in an autostart folder: registering writes
 * the file, unregistering deletes it, and the status follows. Both operations return no value on
 * success and a message on failure. Each test works in its own temporary folder.
 */
#include "platform/x11/XdgLoginItem.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::LoginItem;
using platform::x11::XdgLoginItem;

TEST(XdgLoginItemTest, RegisteringWritesAnAutostartEntryForTheProgramAndRemovingDeletesIt)
{
    QTemporaryDir home;
    // The autostart folder does not exist yet on a new account.
    XdgLoginItem item(home.filePath(QStringLiteral("config/autostart")), QStringLiteral("/opt/My \"Apps\"/pavrelle$1"));
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt) << "removing what is not there is no failure";

    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    QFile entry(item.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // In the file each inner quote and the dollar sign carry two backslashes: one is the quoting
    // of Exec, doubled because the entry's string values are unescaped first when read.
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    // Quoted as the format asks: the path cannot be split or expanded by the launcher.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/My \\\\\"Apps\\\\\"/pavrelle\\\\$1\"\n"))) << text.toStdString();

    ASSERT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    EXPECT_FALSE(QFile::exists(item.entryPath()));
}

TEST(XdgLoginItemTest, AFolderThatCannotBeMadeIsReportedWithItsName)
{
    QTemporaryDir home;
    // A plain file named config makes creating config/autostart fail for any user, which withheld
    // permissions would not do for root.
    QFile blocker(home.filePath(QStringLiteral("config")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)) << "a file where the folder would go";
    blocker.close();
    XdgLoginItem item(home.filePath(QStringLiteral("config/autostart")), QStringLiteral("/usr/bin/pavrelle"));
    const std::optional<QString> failure = item.registerItem();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(home.filePath(QStringLiteral("config/autostart"))));
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
}
