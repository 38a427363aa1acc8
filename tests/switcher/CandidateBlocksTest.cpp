/*
 * Checks how switcher rows are keyed into blocks and how pinned apps move to the front. The
 * helpers build rows with just the fields the keys depend on, and `bundles` reduces a result to
 * its bundle IDs so that an order can be compared as a plain list.
 */
#include "switcher/CandidateBlocks.h"

#include <gtest/gtest.h>

namespace {

WindowItem window(pid_t pid, uint32_t id, std::optional<QString> bundle)
{
    WindowItem row;
    row.pid = pid;
    row.id = id;
    row.bundleID = std::move(bundle);
    return row;
}

WindowItem withTarget(WindowItem row, BrowserNavigationTarget::Kind kind, QString token,
                      std::optional<QString> groupToken = std::nullopt)
{
    BrowserNavigationTarget target;
    target.kind = kind;
    target.token = std::move(token);
    target.groupToken = std::move(groupToken);
    row.browserTarget = target;
    return row;
}

QStringList bundles(const std::vector<WindowItem>& rows)
{
    QStringList result;
    for (const WindowItem& row : rows)
        result.append(row.bundleID.value_or(QStringLiteral("-")));
    return result;
}

} // namespace

TEST(CandidateBlocks, groupAndItsTabsShareOneBlock)
{
    const WindowItem chrome = window(7, 42, QStringLiteral("com.google.Chrome"));
    const WindowItem group = withTarget(chrome, BrowserNavigationTarget::Kind::group, QStringLiteral("g1"));
    // The tab's group token equals the group's own token, and process and window agree too, which
    // is what gives both rows the same block.
    const WindowItem tab = withTarget(chrome, BrowserNavigationTarget::Kind::tab, QStringLiteral("t1"), QStringLiteral("g1"));
    EXPECT_EQ(CandidateBlocks::groupKey(group), QStringLiteral("7:42:g1"));
    EXPECT_EQ(CandidateBlocks::blockKey(group), QStringLiteral("group:7:42:g1"));
    EXPECT_EQ(CandidateBlocks::blockKey(tab), CandidateBlocks::blockKey(group));
}

TEST(CandidateBlocks, keysOfOtherRows)
{
    const WindowItem chrome = window(7, 42, QStringLiteral("com.google.Chrome"));
    // Without a group token a tab has no group key, so its block comes from its own switch ID.
    const WindowItem loose = withTarget(chrome, BrowserNavigationTarget::Kind::tab, QStringLiteral("t9"));
    EXPECT_FALSE(CandidateBlocks::groupKey(loose));
    EXPECT_FALSE(CandidateBlocks::groupKey(chrome));
    EXPECT_EQ(CandidateBlocks::blockKey(loose), QStringLiteral("tab:") + loose.switchID());
    EXPECT_EQ(CandidateBlocks::blockKey(chrome), QStringLiteral("app:com.google.Chrome"));
    // With no bundle ID the process stands in for the app; the window number 5 does not enter the
    // key.
    EXPECT_EQ(CandidateBlocks::blockKey(window(31, 5, std::nullopt)), QStringLiteral("app:pid:31"));
    WindowItem history;
    history.isHistory = true;
    EXPECT_EQ(CandidateBlocks::blockKey(history), QStringLiteral("history"));
}

TEST(CandidateBlocks, pinnedFirstKeepsPinOrderAndInputOrderOtherwise)
{
    // The second row has no bundle ID, so no pin can name it; it shows as "-" and keeps its place
    // among the unpinned rows.
    const std::vector<WindowItem> rows{window(1, 1, QStringLiteral("a")), window(2, 2, std::nullopt),
                                       window(3, 3, QStringLiteral("c")), window(4, 4, QStringLiteral("d")),
                                       window(5, 5, QStringLiteral("e"))};
    struct Case {
        QStringList pins;
        QStringList expected;
    };
    // Pins that match no row are skipped and a repeated pin counts once. For e, x, c, e the result
    // starts with e and c, x adds nothing, and a, - and d follow in input order.
    const Case cases[] = {
        {{}, {"a", "-", "c", "d", "e"}},
        {{"d", "a"}, {"d", "a", "-", "c", "e"}},
        {{"e", "x", "c", "e"}, {"e", "c", "a", "-", "d"}},
        {{"c", "d", "c"}, {"c", "d", "a", "-", "e"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bundles(CandidateBlocks::pinnedFirst(rows, c.pins)), c.expected) << c.pins.join(u',').toStdString();
}
