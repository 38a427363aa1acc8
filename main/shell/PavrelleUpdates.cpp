/*
 * Creates an update controller from the configured feed and key, and passes update checks on to
 * it. The constructor runs `isValidConfiguration` before it calls the factory, so a factory is
 * handed a checked address and a decoded key. Without a controller, `check` does nothing.
 */
#include "shell/PavrelleUpdates.h"

#include <QByteArray>
#include <QUrl>

PavrelleUpdates::PavrelleUpdates(const QJsonObject& information, ControllerFactory factory)
{
    if (factory && isValidConfiguration(information))
        controller_ = factory(information.value(feedKey).toString(),
                              QByteArray::fromBase64(information.value(publicKeyKey).toString().toLatin1()));
}

bool PavrelleUpdates::isValidConfiguration(const QJsonObject& information)
{
    const QJsonValue feed = information.value(feedKey);
    if (!feed.isString())
        return false;
    const QUrl address(feed.toString(), QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != QStringLiteral("https") || address.host().isEmpty())
        return false;
    const QJsonValue key = information.value(publicKeyKey);
    if (!key.isString())
        return false;
    // Decoding stops at the first character that is not base64 instead of skipping it, so stray
    // characters cannot be dropped to reach 32 bytes.
    const auto decoded = QByteArray::fromBase64Encoding(key.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == publicKeyLength;
}

void PavrelleUpdates::check()
{
    if (controller_)
        controller_->checkForUpdates();
}
