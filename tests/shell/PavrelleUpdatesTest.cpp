/*
 * Checks when the updater counts as configured and that it passes requests on to its controller.
 * The configuration is a JSON object with a feed address and a base64 public key; only a valid
 * one, together with a factory, leads to a controller.
 */
#include "shell/PavrelleUpdates.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Holds references to the test's variables, so the test can change the answer and read the count
// after handing the controller over. Both variables must outlive it.
class FakeController : public PavrelleUpdates::Controller {
public:
    explicit FakeController(bool& canCheck, int& checks) : canCheck_(canCheck), checks_(checks) {}
    bool canCheckForUpdates() const override { return canCheck_; }
    void checkForUpdates() override { ++checks_; }

private:
    bool& canCheck_;
    int& checks_;
};

const QString validKey = QString::fromLatin1(QByteArray(32, 'k').toBase64());

// Taking QJsonValue lets a row pass a number or null where text is expected.
QJsonObject information(const QJsonValue& feed, const QJsonValue& key)
{
    return {{PavrelleUpdates::feedKey, feed}, {PavrelleUpdates::publicKeyKey, key}};
}

} // namespace

TEST(PavrelleUpdatesTest, OnlyAnHttpsFeedWithAHostAndA32ByteKeyConfigures)
{
    const struct {
        QJsonObject information;
        bool valid;
    } cases[] = {
        {information("https://updates.example/feed.xml", validKey), true},
        {information("http://updates.example/feed.xml", validKey), false},
        {information("ftp://updates.example/feed.xml", validKey), false},
        {information("https:///feed.xml", validKey), false},
        {information("updates.example/feed.xml", validKey), false},
        {information(42, validKey), false},
        {information("https://updates.example/feed.xml", QString::fromLatin1(QByteArray(31, 'k').toBase64())), false},
        {information("https://updates.example/feed.xml", QString::fromLatin1(QByteArray(33, 'k').toBase64())), false},
        {information("https://updates.example/feed.xml", "not base64 at all!"), false},
        {information("https://updates.example/feed.xml", QJsonValue()), false},
        {QJsonObject(), false},
    };
    for (const auto& example : cases)
        EXPECT_EQ(PavrelleUpdates::isValidConfiguration(example.information), example.valid)
            << QJsonDocument(example.information).toJson().toStdString();
}

TEST(PavrelleUpdatesTest, AControllerExistsOnlyForAValidConfigurationAndAnUpdateFramework)
{
    bool canCheck = false;
    int checks = 0;
    // The factory receives the decoded key, so its size is 32 bytes and not the 44 characters of
    // its base64 text.
    const auto factory = [&](const QString& feed, const QByteArray& key) {
        EXPECT_EQ(feed, "https://updates.example/feed.xml");
        EXPECT_EQ(key.size(), PavrelleUpdates::publicKeyLength);
        return std::make_unique<FakeController>(canCheck, checks);
    };
    EXPECT_FALSE(PavrelleUpdates(information("https://updates.example/feed.xml", validKey)).isConfigured())
        << "a build without an update framework has no updater";
    // A factory alone is not enough; if it were called here, its own feed check would fail as
    // well.
    EXPECT_FALSE(PavrelleUpdates(information("http://updates.example/feed.xml", validKey), factory).isConfigured());

    PavrelleUpdates updates(information("https://updates.example/feed.xml", validKey), factory);
    ASSERT_TRUE(updates.isConfigured());
    EXPECT_FALSE(updates.canCheck());
    // The same object must now answer differently, so the controller is asked on each call and its
    // first answer is not kept.
    canCheck = true;
    EXPECT_TRUE(updates.canCheck());
    updates.check();
    EXPECT_EQ(checks, 1);
}
