#include "desktop/support/ChromiumBrowser.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

std::unique_ptr<ChromiumBrowser> ChromiumBrowser::start(VirtualDesktop& desktop, const Options& options)
{
    std::unique_ptr<ChromiumBrowser> browser(new ChromiumBrowser);
    if (!browser->folder_.isValid() || options.pages.isEmpty())
        return nullptr;
    QStringList command{QStringLiteral("chromium"),
                        QStringLiteral("--user-data-dir=%1").arg(browser->folder_.filePath(QStringLiteral("profile"))),
                        QStringLiteral("--no-first-run"),
                        QStringLiteral("--no-default-browser-check"),
                        QStringLiteral("--disable-background-networking"),
                        QStringLiteral("--disable-component-update"),
                        QStringLiteral("--password-store=basic"),
                        QStringLiteral("--window-size=1000,700")};
    if (options.accessibility)
        command.append(QStringLiteral("--force-renderer-accessibility"));
    // Chromium refuses to start as root inside its sandbox; the test machines run as root.
    if (getuid() == 0)
        command.append(QStringLiteral("--no-sandbox"));
    for (const QString& page : options.pages)
        command.append(browser->pageAddress(page));
    browser->process_ = desktop.launch(command);
    if (!browser->process_)
        return nullptr;
    const QString title = options.pages.first() + QStringLiteral(" - Chromium");
    auto window = desktop.waitForClient([&](const platform::x11::ClientInfo& w) { return w.title == title; }, kStartWait);
    if (!window)
        return nullptr;
    browser->window_ = *window;
    return browser;
}

QString ChromiumBrowser::pageAddress(const QString& title)
{
    QString name = title;
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString path = folder_.filePath(name + QStringLiteral(".html"));
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                      "<body><h1>%1</h1></body></html>")
                           .arg(title.toHtmlEscaped())
                           .toUtf8());
        }
    }
    return QStringLiteral("file://") + path;
}
