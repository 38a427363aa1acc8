/*
 * Checks which folder is taken as a browser's data folder, which chosen folders are accepted and
 * stored, and which read errors set a flag. The access object under test works on the same
 * settings() and folders() as the test itself, so the tests can plant a stored value and see how a
 * lookup treats it, or look into the settings after a call. Folders are made under the test
 * environment's own home and configuration paths.
 */
#include "browserdata/BrowserDataAccess.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <cerrno>

namespace {

class BrowserDataAccessTest : public TestEnvironment {
protected:
    // The base class is constructed before this member, so settings() and folders() are ready when
    // the initializer uses them.
    BrowserDataAccess access{settings(), folders()};

    // The names become folders, even one such as "Favicons"; parents are created on the way and an
    // existing folder is left as it is.
    QString makeFolder(const QString& path, const QStringList& names = {})
    {
        QDir().mkpath(path);
        for (const QString& name : names)
            QDir().mkpath(path + '/' + name);
        return path;
    }
};

} // namespace

TEST_F(BrowserDataAccessTest, WithoutAGrantTheConfigurationFolderThenTheSnapThenTheFlatpakIsRead)
{
    const QString configured = folders().configuration + "/chromium";
    EXPECT_EQ(access.root("chromium"), configured) << "nothing exists: the usual place";
    // The folders appear in reverse order of preference, so each new one has to win over those
    // already there. Made the other way round, the first would win throughout and the lower ranks
    // would go untested.
    const QString flatpak = makeFolder(folders().home + "/.var/app/org.chromium.Chromium/config/chromium");
    EXPECT_EQ(access.root("chromium"), flatpak);
    const QString snap = makeFolder(folders().home + "/snap/chromium/common/chromium");
    EXPECT_EQ(access.root("chromium"), snap);
    makeFolder(configured);
    EXPECT_EQ(access.root("chromium"), configured);
    EXPECT_FALSE(settings().value(BrowserDataAccess::key)) << "a readable folder needs no grant";
}

TEST_F(BrowserDataAccessTest, AChosenFolderWithProfilesIsKeptAcrossRunsAndReplacesTheReadError)
{
    int changes = 0;
    access.onChange = [&] { ++changes; };
    access.noteReadError("google-chrome", std::error_code(EACCES, std::generic_category()));
    EXPECT_TRUE(access.hasReadErrors());

    struct Case {
        QStringList names;
        bool accepted;
    };
    // A bare "Profile" without a number is refused just like an empty folder. The index goes into
    // the path, so the last accepted folder is chosen3.
    const QList<Case> cases{
        {{"Default"}, true},      {{"Profile 1", "System Profile"}, true}, {{"Guest Profile"}, true},
        {{"Favicons"}, true},     {{"Profile"}, false},                    {{}, false},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const QString chosen = makeFolder(folders().home + "/chosen" + QString::number(i), cases[i].names);
        const auto failure = access.rememberSelection(chosen, "google-chrome");
        EXPECT_EQ(!failure, cases[i].accepted) << cases[i].names.join(',').toStdString();
        if (failure) {
            EXPECT_EQ(failure->domain, BrowserDataAccess::errorDomain);
            EXPECT_EQ(failure->code, 1);
            EXPECT_TRUE(failure->description.contains(folders().configuration + "/google-chrome"));
        }
    }
    // One call for each of the four accepted folders leaves no room for a call from the two
    // refusals, or from the read error noted while the callback was already set.
    EXPECT_EQ(changes, 4);
    EXPECT_FALSE(access.hasReadErrors()) << "a grant clears the folder's read error";
    const QString last = folders().home + "/chosen3";
    // Two refused folders came after chosen3, so this also shows that a refusal leaves the earlier
    // grant in place.
    EXPECT_EQ(access.root("google-chrome"), last);
    EXPECT_EQ(settings().dictionaryValue(BrowserDataAccess::key)->value("google-chrome").toString(), last);

    // A second object over the same settings stands for the next start. Grants are stored per
    // browser, hence chromium still gets its usual folder.
    BrowserDataAccess nextRun(settings(), folders());
    EXPECT_EQ(nextRun.root("google-chrome"), last);
    EXPECT_EQ(nextRun.root("chromium"), folders().configuration + "/chromium");
}

TEST_F(BrowserDataAccessTest, AFolderThatCannotBeListedIsNotKept)
{
    const auto failure = access.rememberSelection(folders().home + "/missing", "chromium");
    ASSERT_TRUE(failure);
    // A folder that cannot be listed gives the errno of the listing, unlike the code 1 of a folder
    // that lists well but holds no profile.
    EXPECT_EQ(failure->code, ENOENT);
    EXPECT_FALSE(settings().value(BrowserDataAccess::key));
}

TEST_F(BrowserDataAccessTest, StoredGrantsThatAreNotFolderPathsReadAsNone)
{
    const QString granted = makeFolder(folders().home + "/granted", {"Default"});
    // The folder for google-chrome exists and has a profile, yet one entry of the wrong type makes
    // the whole dictionary count as no grants.
    settings().setDictionary(BrowserDataAccess::key, {{"google-chrome", granted}, {"chromium", QByteArray("x")}});
    EXPECT_EQ(access.root("google-chrome"), folders().configuration + "/google-chrome");
    settings().setString(BrowserDataAccess::key, granted);
    EXPECT_EQ(access.root("google-chrome"), folders().configuration + "/google-chrome");

    // A grant whose folder went away falls back without being forgotten.
    settings().setDictionary(BrowserDataAccess::key, {{"google-chrome", folders().home + "/gone"}});
    EXPECT_EQ(access.root("google-chrome"), folders().configuration + "/google-chrome");
    EXPECT_TRUE(settings().dictionaryValue(BrowserDataAccess::key)->contains("google-chrome"));
}

TEST_F(BrowserDataAccessTest, OnlyPermissionFailuresMarkAFolder)
{
    // The order matters: the folder is still marked from EPERM when ENOENT arrives, so a failure
    // of another kind also has to take the mark away.
    const QList<std::pair<int, bool>> cases{{EACCES, true}, {EPERM, true}, {ENOENT, false}, {EIO, false}};
    for (const auto& [code, marks] : cases) {
        access.noteReadError("vivaldi", std::error_code(code, std::generic_category()));
        EXPECT_EQ(access.hasReadErrors(), marks) << code;
    }
    access.noteReadError("vivaldi", std::error_code(EPERM, std::system_category()));
    access.noteReadable("vivaldi");
    EXPECT_FALSE(access.hasReadErrors());
}
