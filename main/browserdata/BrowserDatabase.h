#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <system_error>

// The one way the browsers' History and Favicons databases are read: read-only, with a
// short wait for the browser's lock, else through a private snapshot copy. Nothing in a
// browser's profile is ever written. Arguments are always bound, never spliced into SQL.
namespace BrowserDatabase {

// One result row: each column's text, NULL as the empty text.
using Row = QStringList;
// Called with the error of a file that could not be read for lack of permission.
using PermissionCallback = std::function<void(std::error_code)>;

constexpr int defaultLimit = 100;
// How long a read waits for a browser's lock before it reads a copy instead.
constexpr int busyTimeoutMilliseconds = 50;

// Up to `limit` rows, bound to `arguments` as ?1, ?2, ...; absent when the read failed.
std::optional<QList<Row>> readRows(const QString& path, const QString& sql, const QStringList& arguments = {},
                                   int limit = defaultLimit, const PermissionCallback& onPermissionError = {});
// Column 0 of the first row as bytes; absent without a row, for NULL or when the read failed.
std::optional<QByteArray> readBlob(const QString& path, const QString& sql, const QStringList& arguments = {},
                                   const PermissionCallback& onPermissionError = {});

} // namespace BrowserDatabase
