#include "platform/x11/DesktopEntry.h"
#include "platform/x11/DesktopExec.h"

#include <gtest/gtest.h>

using namespace platform::x11;

namespace {
const QString address = QStringLiteral("slack://channel?team=T1&id=C2");
}

TEST(DesktopExecTest, TheAddressTakesThePlaceOfItsFieldCodeAndNothingIsLeftForAShell)
{
    struct Case {
        const char* exec;
        std::optional<QStringList> arguments;
    };
    const Case cases[] = {
        {"/usr/bin/slack %U", QStringList{"/usr/bin/slack", address}},
        {"/usr/lib/slack/slack --enable-crashpad %u", QStringList{"/usr/lib/slack/slack", "--enable-crashpad", address}},
        {"env BAMF=1 slack -s %U --class %c", QStringList{"env", "BAMF=1", "slack", "-s", address, "--class"}},
        // Quoted words keep their spaces and every character a shell would act on.
        {R"x("/opt/My App/app" "--x=a;b $(id)" %U)x", QStringList{"/opt/My App/app", "--x=a;b $(id)", address}},
        {R"x("/opt/a\"b" %u)x", QStringList{"/opt/a\"b", address}},
        // An escaped space outside quotes still parts two words, as desktop files define it.
        {R"x(/opt/My\sApp/app %U)x", QStringList{"/opt/My", "App/app", address}},
        {"app --percent=100%% %U", QStringList{"app", "--percent=100%", address}},
        // An application that takes files, not addresses, and lines that name no program.
        {"/usr/bin/gimp %F", std::nullopt},
        {"/usr/bin/slack", std::nullopt},
        {"%U", std::nullopt},
        {"%U /usr/bin/slack", std::nullopt},
        {"", std::nullopt},
        {R"x("/opt/app %U)x", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopExec::withAddress(QString::fromUtf8(c.exec), address), c.arguments) << c.exec;
}

TEST(DesktopExecTest, DesktopEntryKeepsItsCommandLineAndTheSchemesItClaims)
{
    const QByteArray text = "[Desktop Entry]\nName=Slack\nExec=/usr/bin/slack %U\n"
                            "MimeType=x-scheme-handler/slack;\n[Desktop Action x]\nExec=other\nMimeType=text/plain\n";
    const auto entry = DesktopEntry::parse("/usr/share/applications/slack.desktop", text, {"en"});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->exec, "/usr/bin/slack %U");
    EXPECT_EQ(entry->mimeTypes, QStringList{"x-scheme-handler/slack"});
}
