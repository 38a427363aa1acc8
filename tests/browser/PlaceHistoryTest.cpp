/*
 * Tests a list of visited places, newest first, that is kept in the settings as a JSON array.
 * Noting a place puts it in front, removes older entries with the same identity or key, and stores
 * the list; constructing a history loads it again. Resolving then maps the entries onto the rows
 * that exist now. The tests share the fixture's settings between histories, so a second history on
 * the same store shows what was really saved.
 */
#include "browser/PlaceHistory.h"

#include "support/TestEnvironment.h"
#include "windows/RecencyStore.h"

#include "Rows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace rows;

namespace {

class PlaceHistoryTest : public TestEnvironment {
protected:
    // Reads the raw bytes past the history's own loader. The optional is dereferenced unchecked,
    // so something must have been noted before.
    QJsonArray stored() { return QJsonDocument::fromJson(*settings().bytesValue(PlaceHistory::defaultsKey)).array(); }

    QStringList switchIDs(const PlaceHistory& history)
    {
        QStringList result;
        for (const PlaceHistory::Entry& entry : history.entries())
            result.append(entry.switchID);
        return result;
    }

    // Rows keyed by their title, as the switcher keys places by their shown name.
    static QString titleKey(const WindowItem& item) { return item.title; }

    // The identity comes from the process and window number, as “1:3:window” for 1 and 3. The
    // title only serves as the key, so a test can change one without the other.
    static WindowItem titled(pid_t pid, uint32_t id, const QString& title)
    {
        WindowItem item = window(pid, id);
        item.title = title;
        return item;
    }
};

QStringList ids(const std::vector<WindowItem>& items)
{
    QStringList result;
    for (const WindowItem& item : items)
        result.append(item.switchID());
    return result;
}

} // namespace

TEST_F(PlaceHistoryTest, KeyHashesBundleAndName)
{
    // Bundle and name are joined by a line break before hashing. A missing bundle counts as empty
    // but keeps the line break, so the key differs from a hash of the name alone.
    EXPECT_EQ(PlaceHistory::key(QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("一般")),
              RecencyStore::titleHash(QStringLiteral("com.tinyspeck.slackmacgap\n一般")));
    EXPECT_EQ(PlaceHistory::key(std::nullopt, "Inbox"), RecencyStore::titleHash("\nInbox"));
    EXPECT_EQ(PlaceHistory::key(std::nullopt, "Inbox").size(), 16);
}

TEST_F(PlaceHistoryTest, NotingTheNewestAgainWritesNothing)
{
    PlaceHistory history(settings());
    history.note("1:1:window", "k1");
    // Deleting the stored value makes a second write visible: if the repeated note saved anything,
    // the value would be back.
    settings().remove(PlaceHistory::defaultsKey);
    history.note("1:1:window", "k1");
    EXPECT_FALSE(settings().value(PlaceHistory::defaultsKey).has_value());
    EXPECT_EQ(history.entries().size(), 1);
}

TEST_F(PlaceHistoryTest, RevisitsMoveToTheFrontAndReplaceByIdentityOrKey)
{
    PlaceHistory history(settings());
    history.note("A", "ka");
    history.note("B", "kb");
    history.note("A", "ka");
    EXPECT_EQ(switchIDs(history), QStringList({"A", "B"}));

    history.note("C", "kb"); // B's place under a new identity
    EXPECT_EQ(switchIDs(history), QStringList({"C", "A"}));
    history.note("A", "kz"); // A's identity with another place
    EXPECT_EQ(switchIDs(history), QStringList({"A", "C"}));
    EXPECT_EQ(history.entries().first().key, "kz");

    const QJsonArray array = stored();
    ASSERT_EQ(array.size(), 2);
    EXPECT_EQ(array[0].toObject(), QJsonObject({{"switchID", "A"}, {"key", "kz"}}));
    // The new history has only the settings to read from, so equal entries prove that order,
    // identities and keys survive the round trip.
    EXPECT_EQ(PlaceHistory(settings()).entries(), history.entries()) << "reloads what it stored";
}

TEST_F(PlaceHistoryTest, KeepsTheSixtyNewest)
{
    PlaceHistory history(settings());
    // Notes 0 to 60, one more than fits. The oldest, “0”, falls out, leaving “60” in front and “1”
    // at the end, and the stored array is cut to the same length.
    for (int i = 0; i < 61; ++i)
        history.note(QString::number(i), QStringLiteral("k%1").arg(i));
    EXPECT_EQ(history.entries().size(), 60);
    EXPECT_EQ(history.entries().first().switchID, "60");
    EXPECT_EQ(history.entries().last().switchID, "1");
    EXPECT_EQ(stored().size(), 60);
}

TEST_F(PlaceHistoryTest, UnreadableStoredValuesLoadEmpty)
{
    // One bad element spoils the whole list: the fifth value holds a valid entry before the 3 and
    // still loads empty. The last value is valid JSON but stored as a string instead of bytes, and
    // is refused as well.
    const QList<QVariant> values{
        QByteArray("not json"),
        QByteArray(R"({"switchID":"A","key":"k"})"),
        QByteArray(R"([{"switchID":"A"}])"),
        QByteArray(R"([{"switchID":"A","key":7}])"),
        QByteArray(R"([{"switchID":"A","key":"k"}, 3])"),
        QVariant(QStringLiteral(R"([{"switchID":"A","key":"k"}])")),
    };
    for (const QVariant& value : values) {
        settings().setValue(PlaceHistory::defaultsKey, value);
        EXPECT_TRUE(PlaceHistory(settings()).entries().isEmpty()) << value.toString().toStdString();
        // Loading must not write, even when it rejects the value.
        EXPECT_EQ(settings().value(PlaceHistory::defaultsKey), value) << "left untouched";
    }
    // Unknown fields are ignored and the order of the fields does not matter.
    settings().setBytes(PlaceHistory::defaultsKey, R"([{"key":"k","switchID":"A","extra":1}])");
    EXPECT_EQ(PlaceHistory(settings()).entries(), QList<PlaceHistory::Entry>({{"A", "k"}}));
}

TEST_F(PlaceHistoryTest, ResolvePrefersIdentityThenAnOnlyKey)
{
    PlaceHistory history(settings());
    history.note("9:9:window", "Shared"); // two current rows share this key: skipped
    history.note("9:8:window", "Moved");  // gone, but one current row has its key
    history.note("1:3:window", "Other");  // its own row is present

    const std::vector<WindowItem> items{titled(1, 1, "Moved"), titled(1, 2, "Shared"), titled(1, 3, "Renamed"),
                                        titled(1, 4, "Shared")};
    // Entries are tried from newest to oldest. “1:3:window” is found by identity although its
    // title no longer equals the stored key. “9:8:window” is gone, but its key “Moved” belongs to
    // row 1:1 alone. “Shared” fits rows 1:2 and 1:4, so choosing one would be a guess.
    EXPECT_EQ(ids(history.resolve(items, titleKey, std::nullopt, 10)), QStringList({"1:3:window", "1:1:window"}));
}

TEST_F(PlaceHistoryTest, ResolveSkipsTheExcludedAndDuplicatesAndStopsAtTheLimit)
{
    PlaceHistory history(settings());
    history.note("1:5:window", "C");
    history.note("1:4:window", "B"); // maps onto row 1 by key, as does the entry below
    history.note("1:1:window", "A");
    history.note("1:2:window", "Z");
    const std::vector<WindowItem> items{titled(1, 1, "B"), titled(1, 2, "Z"), titled(1, 5, "C"), titled(1, 6, "D")};

    // With 1:2 excluded, 1:1 is found by identity. The entry 1:4 has no row left and its key “B”
    // leads to 1:1 again, so it is dropped as a duplicate, and 1:5 follows. Row 1:6 was never
    // noted and does not appear.
    EXPECT_EQ(ids(history.resolve(items, titleKey, QStringLiteral("1:2:window"), 10)),
              QStringList({"1:1:window", "1:5:window"}));
    // The limit counts returned rows, so the two newest fill it and older entries are left out.
    // Zero and negative limits below give an empty result.
    EXPECT_EQ(ids(history.resolve(items, titleKey, std::nullopt, 2)), QStringList({"1:2:window", "1:1:window"}));
    EXPECT_TRUE(history.resolve(items, titleKey, std::nullopt, 0).empty());
    EXPECT_TRUE(history.resolve(items, titleKey, std::nullopt, -1).empty());
}
