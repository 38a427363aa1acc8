// A browser's History and Favicons files as a crash, a full disk or another program may leave
// them: each read gives rows, an icon or nothing, never more than asked for.
#include "FuzzInput.h"

#include "browserdata/BrowserDatabaseSnapshots.h"
#include "browserdata/BrowserInfoProvider.h"
#include "platform/folders/Folders.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sim/CapturingLog.h"

#include <QSet>

namespace {

const QString browserFolder = QStringLiteral("chromium");

// The program's services, set up once for the whole run: scratch folders, in-memory settings
// and a log that keeps no more than one input's lines.
struct Services {
    Services()
    {
        platform::Folders::install(platform::Folders::under(root.path()));
        platform::Settings::install(&settings);
        platform::SystemLog::install(&log);
        profile = platform::Folders::shared().configuration + '/' + browserFolder;
        QDir().mkpath(profile);
    }
    void write(const QString& name, const QByteArray& contents) const
    {
        QFile file(profile + '/' + name);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(contents);
    }

    QTemporaryDir root;
    platform::SettingsStore settings;
    platform::sim::CapturingLog log;
    QString profile;
};

bool isIconSized(const std::optional<QImage>& icon)
{
    return !icon
        || (icon->width() <= BrowserInfoProvider::faviconPixelSize
            && icon->height() <= BrowserInfoProvider::faviconPixelSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Services services;
    services.log.clear();
    // One file serves as both: the seeds hold the tables of each.
    const QByteArray bytes = FuzzInput::bytes(data, size);
    services.write(QStringLiteral("History"), bytes);
    services.write(QStringLiteral("Favicons"), bytes);

    const QList<BrowserInfoProvider::HistoryEntry> entries = BrowserInfoProvider::recentHistory(browserFolder);
    QSet<QString> urls;
    for (const BrowserInfoProvider::HistoryEntry& entry : entries)
        urls.insert(entry.url);
    if (entries.size() > BrowserInfoProvider::recentHistoryLimit || urls.size() != entries.size())
        __builtin_trap();

    BrowserInfoProvider::historyURL(QStringLiteral("Page - Chromium"), browserFolder);
    BrowserInfoProvider::unambiguousHistoryPage(QStringLiteral("Page 2 - Chromium"), {services.profile}, browserFolder);
    if (!isIconSized(BrowserInfoProvider::lookup(QStringLiteral("https://www.example.com/page"), browserFolder)))
        __builtin_trap();
    BrowserDatabase::Snapshots::removeAll();
    return 0;
}
