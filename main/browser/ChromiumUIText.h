#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// The fixed texts that Chromium-family browsers show through accessibility, in Japanese
// and English, and the small tests over them. Every list is built once on first use and
// keeps the order given here, which is the order the tests walk.
namespace ChromiumUIText {

// Browser names that end a window title; the Chrome channels come before "Google Chrome".
const QStringList& browserNames();
const QStringList& privateWindow();
const QStringList& pinned();
// Parts of a tab label that report the tab's state: eight Japanese, then the eight English.
const QStringList& tabStates();
const QStringList& mediaActivityEnglish();
const QStringList& mediaDevicesJapanese();
const QStringList& mediaUseJapanese();
const QStringList& mediaSharedContentJapanese();
const QStringList& collapsedGroup();
const QStringList& closeTab();
const QStringList& newTabNextTo();
const QStringList& newTabInGroup();
const QStringList& newTabButton();

// A memory figure such as "120 MB" that a tab label may carry.
inline const QString memoryFigure = QStringLiteral("^[0-9.,]+ ?(KB|MB|GB)$");
inline const QString mediaSharingJapanese = QStringLiteral("共有");

// Capture 1: the tab count of a tab-group label. Japanese first, then English.
const QList<QRegularExpression>& groupTabCount();
// Capture 1: the name of a named tab group. Japanese first, then English.
const QList<QRegularExpression>& groupName();

// Whether the trimmed, lower-cased text is an element of the list.
bool matches(const QStringList& list, const std::optional<QString>& text);
// The text without zero-width spaces and left-to-right marks.
QString normalized(const QString& text);
// Whether a tab-group label says that the group is collapsed.
bool isCollapsedGroup(const QString& label);
// Whether one part of a tab label reports a camera, microphone or sharing in use.
bool isMediaActivity(const QString& part);

} // namespace ChromiumUIText
