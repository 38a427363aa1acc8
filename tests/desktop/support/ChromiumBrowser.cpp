/*
 * Starts Chromium on a virtual desktop with generated local pages and waits until its windows
 * show. start builds the command line, writing the pages and, when tabs are to be arranged, an
 * extension into the scratch folder on the way; these files must exist before the launch. The
 * extension's worker gets the arrangement as JSON and carries it out inside the browser. The
 * windows are then recognised by their titles, which come from the page titles.
 */
#include "desktop/support/ChromiumBrowser.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

namespace {

const char* const kManifest = R"({"manifest_version": 3, "name": "test arrangement", "version": "1",
"permissions": ["tabs", "tabGroups"], "background": {"service_worker": "worker.js"}})";

// Waits for the window's tabs, then pins, groups and opens the second window, in that order.
const char* const kWorker = R"(
const arrangement = %1;
async function arrange() {
  let tabs = [];
  while ((tabs = await chrome.tabs.query({windowType: 'normal'})).length < arrangement.pages)
    await new Promise(resolve => setTimeout(resolve, 50));
  tabs.sort((a, b) => a.index - b.index);
  for (const index of arrangement.pinned)
    await chrome.tabs.update(tabs[index].id, {pinned: true});
  for (const group of arrangement.groups) {
    const id = await chrome.tabs.group({tabIds: group.tabs.map(index => tabs[index].id)});
    await chrome.tabGroups.update(id, {title: group.name, collapsed: group.collapsed});
  }
  if (arrangement.secondWindow.length > 0)
    await chrome.windows.create({url: arrangement.secondWindow});
}
chrome.runtime.onInstalled.addListener(arrange);
)";

// The worker uses these numbers on its list of tabs, sorted once before anything moves. With
// pinned [2], the third page's tab goes to the front, yet index 2 in a group still means that same
// tab, because the list is not read again.
QJsonArray indexes(const QList<int>& list)
{
    QJsonArray array;
    for (int i : list)
        array.append(i);
    return array;
}

// A write that stores fewer bytes than given counts as a failure, so a truncated script is not
// loaded.
bool writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

std::unique_ptr<ChromiumBrowser> ChromiumBrowser::start(VirtualDesktop& desktop, const Options& options)
{
    // An early return destroys this object, and its members go in reverse order of declaration:
    // the process is stopped first, then the scratch folder holding its profile is removed.
    std::unique_ptr<ChromiumBrowser> browser(new ChromiumBrowser);
    if (!browser->folder_.isValid() || options.pages.isEmpty())
        return nullptr;
    // A folder named by the caller lies outside the scratch folder, so the profile can outlive
    // this browser and serve another start.
    const QString profile =
        options.userDataDir.isEmpty() ? browser->folder_.filePath(QStringLiteral("profile")) : options.userDataDir;
    QStringList command{QStringLiteral("chromium"),
                        QStringLiteral("--user-data-dir=%1").arg(profile),
                        QStringLiteral("--no-first-run"),
                        QStringLiteral("--no-default-browser-check"),
                        QStringLiteral("--disable-background-networking"),
                        QStringLiteral("--disable-component-update"),
                        QStringLiteral("--password-store=basic"),
                        QStringLiteral("--window-size=1000,700")};
    if (options.accessibility)
        command.append(QStringLiteral("--force-renderer-accessibility"));
    if (!options.windowClass.isEmpty())
        command.append(QStringLiteral("--class=") + options.windowClass);
    // Chromium refuses to start as root inside its sandbox; the test machines run as root.
    if (getuid() == 0)
        command.append(QStringLiteral("--no-sandbox"));
    const QString extension = browser->writeArrangement(options);
    if (!extension.isEmpty())
        command.append(QStringLiteral("--load-extension=") + extension);
    const bool application = !options.appBody.isEmpty();
    if (application) {
        // Only the first page is opened in this mode; further titles in `pages` are not used for
        // tabs.
        command.append(QStringLiteral("--app=") + browser->pageAddress(options.pages.first(), options.appBody));
    } else {
        for (const QString& page : options.pages)
            command.append(browser->pageAddress(page));
    }
    browser->process_ = desktop.launch(command);
    if (!browser->process_)
        return nullptr;
    // An application window is titled by its page alone.
    const QString title = application ? options.pages.first() : options.pages.first() + QStringLiteral(" - Chromium");
    // The whole title must match: a first page "One" is awaited as "One - Chromium", or as "One"
    // in an application window. The first page therefore has to be the tab that is showing.
    auto window = desktop.waitForClient([&](const platform::x11::ClientInfo& w) { return w.title == title; }, kStartWait);
    if (!window)
        return nullptr;
    browser->window_ = *window;
    if (!options.secondWindow.isEmpty()) {
        // This title has to differ from the first window's, or the search could match that window
        // instead.
        const QString second = options.secondWindow.first() + QStringLiteral(" - Chromium");
        browser->secondWindow_ =
            desktop.waitForClient([&](const platform::x11::ClientInfo& w) { return w.title == second; }, kStartWait);
        if (!browser->secondWindow_)
            return nullptr;
    }
    return browser;
}

QString ChromiumBrowser::writeArrangement(const Options& options)
{
    if (options.pinned.isEmpty() && options.groups.isEmpty() && options.secondWindow.isEmpty())
        return {};
    QJsonArray groups;
    for (const Group& group : options.groups)
        groups.append(QJsonObject{{"name", group.name}, {"tabs", indexes(group.tabs)}, {"collapsed", group.collapsed}});
    QJsonArray second;
    for (const QString& page : options.secondWindow)
        second.append(pageAddress(page));
    // The worker waits until as many tabs exist as `pages` says before it touches one. For three
    // pages with the last pinned it gets pages 3, pinned [2] and two empty lists.
    const QJsonObject arrangement{{"pages", int(options.pages.size())},
                                  {"pinned", indexes(options.pinned)},
                                  {"groups", groups},
                                  {"secondWindow", second}};
    const QString folder = folder_.filePath(QStringLiteral("arrangement"));
    // Compact JSON is also a valid JavaScript expression, so it can stand directly after "const
    // arrangement =". It is inserted in a single pass, so a "%1" in a group's name stays as it is.
    const QByteArray worker =
        QString::fromUtf8(kWorker).arg(QString::fromUtf8(QJsonDocument(arrangement).toJson(QJsonDocument::Compact))).toUtf8();
    if (!QDir().mkpath(folder) || !writeFile(folder + QStringLiteral("/manifest.json"), kManifest)
        || !writeFile(folder + QStringLiteral("/worker.js"), worker))
        return {};
    return folder;
}

QString ChromiumBrowser::pageAddress(const QString& title, const QString& body)
{
    QString name = title;
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString path = folder_.filePath(name + QStringLiteral(".html"));
    // The first call for a title decides the page's content: a later call with another body
    // returns the same address and leaves the file alone. Titles that differ only in space and
    // hyphen, such as "A B" and "A-B", share the file A-B.html.
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            const QString heading = QStringLiteral("<h1>%1</h1>").arg(title.toHtmlEscaped());
            // The title is escaped and shows literally, while a given body goes in as HTML. Both
            // are filled in by one arg call, so a "%2" inside the title is not taken for the
            // body's place.
            file.write(QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                      "<body>%2</body></html>")
                           .arg(title.toHtmlEscaped(), body.isEmpty() ? heading : body)
                           .toUtf8());
        }
    }
    return QStringLiteral("file://") + path;
}
