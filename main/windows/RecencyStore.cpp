#include "windows/RecencyStore.h"

#include <QCryptographicHash>

namespace {
constexpr int titleHashBytes = 8;
}

QString RecencyStore::titleHash(const QString& text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.left(titleHashBytes).toHex());
}
