#pragma once

#include "presentation/DisplayItem.h"

#include <QStringList>

// Texts that the drawing and the spoken descriptions of entries share.
namespace EntryTexts {

// The name of a list without a heading (a key of the string tables).
inline const QString untitledList = QStringLiteral("タブ");

// The localized badge texts of an entry: media in use, duplicate address, can be
// opened deeper; with `includingPin`, pinned as well.
QStringList badges(const DisplayItem& item, bool includingPin);

} // namespace EntryTexts
