/*
 * Checks how an X11 application gets its identity: known application ids are mapped to bundle
 * identifiers, desktop entries are parsed for the name, icon and window class, and DesktopFiles
 * picks the entry that belongs to a window. The parser tests work on text in memory, while the
 * lookup test writes real files into two temporary directories whose order decides which one wins.
 */
#include "platform/x11/ApplicationIdentity.h"
#include "platform/x11/DesktopEntry.h"
#include "platform/x11/DesktopFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::x11;

TEST(ApplicationIdentityTest, KnownApplicationsGoByTheirBundleIdentifiers)
{
    // Several spellings can share one identifier, and release channels keep identifiers of their
    // own. The last two cases come back unchanged: an id that is not known stands for itself.
    const std::pair<const char*, const char*> cases[] = {
        {"chromium", "org.chromium.Chromium"},
        {"chromium-browser", "org.chromium.Chromium"},
        {"google-chrome", "com.google.Chrome"},
        {"google-chrome-beta", "com.google.Chrome.beta"},
        {"google-chrome-unstable", "com.google.Chrome.dev"},
        {"microsoft-edge", "com.microsoft.edgemac"},
        {"microsoft-edge-dev", "com.microsoft.edgemac.Dev"},
        {"brave-browser", "com.brave.Browser"},
        {"brave-browser-nightly", "com.brave.Browser.nightly"},
        {"vivaldi-stable", "com.vivaldi.Vivaldi"},
        {"slack", "com.tinyspeck.slackmacgap"},
        {"com.slack.Slack", "com.tinyspeck.slackmacgap"},
        {"claude-desktop", "com.anthropic.claudefordesktop"},
        {"Claude", "com.anthropic.claudefordesktop"},
        {"figma-linux", "com.figma.Desktop"},
        {"io.github.Figma_Linux.figma_linux", "com.figma.Desktop"},
        {"figma-desktop", "com.figma.Desktop"},
        {"org.gnome.Terminal", "org.gnome.Terminal"},
        {"xterm", "xterm"},
    };
    for (const auto& [id, bundle] : cases)
        EXPECT_EQ(ApplicationIdentity::bundleIdentifier(QString::fromLatin1(id)), QString::fromLatin1(bundle)) << id;
}

TEST(ApplicationIdentityTest, DesktopEntryReadsOnlyItsMainGroup)
{
    // The action group repeats Name and Icon, so a parser that ignored group headers could end up
    // with "New Window" and "other".
    const QByteArray text = "# comment\n[Desktop Entry]\nType=Application\nName=Chromium\nName[ja]=クロミウム\n"
                            "Icon=chromium\nStartupWMClass=Chromium-browser\n"
                            "[Desktop Action new-window]\nName=New Window\nIcon=other\n";
    auto entry = DesktopEntry::parse("/usr/share/applications/chromium.desktop", text, {"en_US", "en"});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, QStringLiteral("chromium"));
    EXPECT_EQ(entry->name, QStringLiteral("Chromium"));
    EXPECT_EQ(entry->icon, QStringLiteral("chromium"));
    EXPECT_EQ(entry->startupWmClass, QStringLiteral("Chromium-browser"));
    EXPECT_FALSE(DesktopEntry::parse("x.desktop", "Name=No group\n", {}));
}

TEST(ApplicationIdentityTest, NameIsTakenInThePreferredLanguage)
{
    // The plain Name stands between the translated ones, so the result must depend on the language
    // list and not on the order of lines. For de_AT there is no entry and de supplies Konsole; for
    // French neither matches and the plain Name is used.
    const QByteArray text = "[Desktop Entry]\nName[ja]=端末\nName=Terminal\nName[de]=Konsole\nName[ja_JP]=ターミナル\n";
    auto name = [&](const QStringList& languages) { return DesktopEntry::parse("t.desktop", text, languages)->name; };
    EXPECT_EQ(name({"ja_JP", "ja"}), QStringLiteral("ターミナル"));
    EXPECT_EQ(name({"ja"}), QStringLiteral("端末"));
    EXPECT_EQ(name({"de_AT", "de"}), QStringLiteral("Konsole"));
    EXPECT_EQ(name({"fr_FR", "fr"}), QStringLiteral("Terminal"));
    EXPECT_EQ(name({}), QStringLiteral("Terminal"));
}

TEST(ApplicationIdentityTest, DesktopFileFromLaunchThenWmClassThenName)
{
    QTemporaryDir home, system;
    // ASSERT_TRUE returns from the enclosing function, here only the lambda, so a failed write
    // does not stop the test itself.
    auto write = [](const QTemporaryDir& dir, const char* file, const QByteArray& text) {
        QFile f(dir.filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(home, "slack.desktop", "[Desktop Entry]\nName=Slack (mine)\n");
    write(system, "slack.desktop", "[Desktop Entry]\nName=Slack\n");
    write(system, "chromium.desktop", "[Desktop Entry]\nName=Chromium\nStartupWMClass=Chromium-browser\n");
    write(system, "xterm.desktop", "[Desktop Entry]\nName=XTerm\n");
    write(system, "launched.desktop", "[Desktop Entry]\nName=Launched\n");
    // Earlier directories take precedence, so the slack.desktop in home hides the one in system.
    const DesktopFiles files({home.path(), system.path()});

    EXPECT_EQ(files.byId("slack")->name, QStringLiteral("Slack (mine)"));
    // The launch file wins although the window class alone would lead to xterm.
    EXPECT_EQ(files.find(system.filePath("launched.desktop"), WmClass{"xterm", "XTerm"})->id, QStringLiteral("launched"));
    EXPECT_EQ(files.find(std::nullopt, WmClass{"chromium-browser", "Chromium-browser"})->id, QStringLiteral("chromium"));
    // An empty path counts as no launch file, and so does the missing file below. As xterm.desktop
    // has no StartupWMClass, it is found by its file name.
    EXPECT_EQ(files.find(QString(), WmClass{"xterm", "XTerm"})->id, QStringLiteral("xterm"));
    EXPECT_EQ(files.find(system.filePath("gone.desktop"), WmClass{"xterm", "XTerm"})->id, QStringLiteral("xterm"));
    EXPECT_FALSE(files.find(std::nullopt, WmClass{"xeyes", "XEyes"}));
    EXPECT_FALSE(files.find(std::nullopt, std::nullopt));
}
