#pragma once

#include "platform/application/FolderPanels.h"
#include "platform/folders/Folders.h"
#include "platform/settings/Settings.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <system_error>

// Where each browser's data is read from, and the user's grants of data folders that the
// program could not read in their usual place. A grant is the path of a chosen folder,
// kept across runs in the settings; a readable default folder needs none.
class BrowserDataAccess {
public:
    static inline const QString key = QStringLiteral("PavrelleBrowserFolderBookmarks");
    static inline const QString errorDomain = QStringLiteral("Pavrelle.BrowserData");
    static constexpr int noBrowserDataCode = 1;
    static inline const QString noBrowserDataText =
        QStringLiteral("ブラウザのデータが見つかりません。通常は %1$@ を選びます。");

    static inline const QString notGrantedText = QStringLiteral("サイトアイコンを有効にできませんでした");

    // A browser whose data folder can be granted: its bundle identifier, its data folder
    // (the key of its grant) and the name it is shown by.
    struct Browser {
        QString bundleID;
        QString folder;
        QString name;
    };

    // Why a chosen folder was not kept.
    struct GrantError {
        QString domain;
        int code = 0;
        QString description;
    };

    BrowserDataAccess(platform::Settings& defaults, platform::Folders folders);

    // The process's instance, over the installed settings and folders.
    static BrowserDataAccess& shared();

    // The folder to read the browser's data from: its grant, else its default folder.
    QString root(const QString& folder);
    // The browser's usual data folder: under the configuration folder, else where its
    // snap or flatpak keeps it, else the configuration folder's path even when missing.
    QString defaultRoot(const QString& folder) const;
    // Keeps the chosen folder as the browser's data folder when it holds browser
    // profile data (a data folder with profiles, or one profile folder).
    std::optional<GrantError> rememberSelection(const QString& chosen, const QString& folder);

    // The supported browsers that are installed, by name.
    static QList<Browser> installedBrowsers();
    // Asks the user for the browser's data folder in a folder panel and keeps the folder
    // chosen; tells the user when it cannot be kept. `automatic`: the user only confirms the
    // folder the panel opens on. Main thread only.
    void chooseFolder(const QString& folder, const QString& browserName, bool automatic);
    platform::FolderPanel makePanel(const QString& folder, const QString& browserName, bool automatic);

    void noteReadError(const QString& folder, std::error_code error);
    void noteReadable(const QString& folder);
    static bool needsPermission(std::error_code error);
    bool hasReadErrors() const;

    // The names in a folder, or the error that listing it ended with.
    static std::optional<QStringList> listNames(const QString& path, std::error_code& error);
    // Whether a name in a browser's data folder names one of its profiles.
    static bool isProfileName(const QString& name);

    std::function<void()> onChange;

private:
    QHash<QString, QString> grants() const;

    platform::Settings& defaults_;
    const platform::Folders folders_;
    mutable std::mutex lock_;
    QHash<QString, QString> roots_;
    QSet<QString> errors_;
};
