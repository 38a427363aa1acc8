#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>

// The updater: present only when the program's information carries a valid update feed
// and signing key and an update controller can be made for them. Distribution builds
// update through the package manager and carry neither.
class PavrelleUpdates {
public:
    // What an update framework offers once it has a feed and a key.
    class Controller {
    public:
        virtual ~Controller() = default;
        virtual bool canCheckForUpdates() const = 0;
        virtual void checkForUpdates() = 0;
    };
    using ControllerFactory = std::function<std::unique_ptr<Controller>(const QString& feed, const QByteArray& key)>;

    // The information keys the update framework reads.
    static inline const QString feedKey = QStringLiteral("PavrelleUpdateFeedURL");
    static inline const QString publicKeyKey = QStringLiteral("PavrelleUpdatePublicKey");
    static constexpr qsizetype publicKeyLength = 32;

    // Without a factory (no update framework is built in) there is no controller.
    explicit PavrelleUpdates(const QJsonObject& information, ControllerFactory factory = {});

    // The feed is an https address with a host and the key decodes to 32 bytes.
    static bool isValidConfiguration(const QJsonObject& information);

    bool isConfigured() const { return controller_ != nullptr; }
    bool canCheck() const { return controller_ && controller_->canCheckForUpdates(); }
    void check();

private:
    std::unique_ptr<Controller> controller_;
};
