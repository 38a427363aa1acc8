/*
 * Passes pasteboard calls on to the application's clipboard, which needs a running
 * QGuiApplication.
 */
#include "platform/x11/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform::x11 {

void QtPasteboard::clearContents() { QGuiApplication::clipboard()->clear(); }

void QtPasteboard::setString(const QString& text) { QGuiApplication::clipboard()->setText(text); }

std::optional<QString> QtPasteboard::string() const
{
    // The clipboard owns this data, so it is read at once and not kept.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

} // namespace platform::x11
