/*
 * Builds the two pages of the setup window: the permission page with its language choice, and the
 * page of shortcuts and site icon access. `SetupWindow::render` calls one of them for the current
 * step and puts the returned widget into the scroll area. Each call reads the present state and
 * makes new widgets, so a change shows up only after another render. The helpers above the pages
 * create labels and boxes without a parent, and the layouts adopt them.
 */
#include "shell/SetupWindow.h"

#include "browserdata/AccessibilityBrowserInfoProvider.h"
#include "browserdata/BrowserDataAccess.h"
#include "presentation/GlassTheme.h"
#include "platform/accessibility/Accessibility.h"
#include "switcher/HotkeyTap.h"
#include "windows/KeyNotation.h"
#include "windows/L10n.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int pageLeading = 28;
constexpr int pageTop = 12;
constexpr int pageBottom = 16;
constexpr int textWidth = 620;
constexpr int languageNoteWidth = 300;
constexpr int languageCardInset = 12;
constexpr int keyTableInset = 18;
constexpr int keyColumnWidth = 132;
constexpr int keyRowHeight = 34;
constexpr int siteIconSpacing = 12;
// The key shown when no shortcut is switched on.
const QString defaultSwitcherKey = QStringLiteral("⌘ Tab");
// `permissionPage` supplies the browser's name for the first placeholder and the flag for the
// second.
const QString browserAccessibilityOffNote = QStringLiteral(
    "%1$@はアクセシビリティがオフで起動しているため、タブを一覧に出せません。%2$@ を付けて起動し直してください（Debianでは /etc/chromium.d/ に置いたファイルで付けられます）。");
// Ready: the system's green.
const QColor readyColour(52, 199, 89);

enum class Tone { label, secondary };

// A wrapped text narrower than its page: the layouts ask for its height at the page's
// width, which gives one line too few once the text wraps at its own maximum width.
class WrappedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // On a page that offers 750, a label capped at 620 must answer with its height at 620, or its
    // last line would be cut off.
    int heightForWidth(int width) const override { return QLabel::heightForWidth(std::min(width, maximumWidth())); }
};

// Takes text that is ready to show; `localized` looks its key up first. The vertical policy makes
// the size hint a minimum, so a layout may stretch a label but not squeeze it.
QLabel* textLabel(const QString& text, int size, Tone tone)
{
    auto* label = new WrappedLabel(text);
    label->setWordWrap(true);
    label->setMaximumWidth(textWidth);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    QFont font = label->font();
    font.setPointSize(size);
    label->setFont(font);
    if (tone == Tone::secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* localized(const QString& key, int size, Tone tone) { return textLabel(L10n::text(key), size, tone); }

// Views top to bottom, buttons at their natural width.
void stackUp(QVBoxLayout* stack, const QList<QWidget*>& views, int spacing)
{
    // An empty alignment lets a view fill the column's width, while AlignLeft keeps a button at
    // its size hint.
    stack->setSpacing(spacing);
    for (QWidget* view : views)
        stack->addWidget(view, 0, qobject_cast<QPushButton*>(view) ? Qt::AlignLeft : Qt::Alignment());
}

// A page: its sections top to bottom, inset in a document as wide as the scroll area.
QWidget* page(const QList<QWidget*>& sections, int spacing)
{
    auto* document = new QWidget;
    auto* stack = new QVBoxLayout(document);
    stack->setContentsMargins(pageLeading, pageTop, pageLeading, pageBottom);
    stackUp(stack, sections, spacing);
    // The stretch takes up spare height, so a short page keeps its sections at the top.
    stack->addStretch();
    return document;
}

// A group of views inside a page. It has no margins because the page already insets it.
QWidget* vertical(const QList<QWidget*>& views, int spacing)
{
    auto* box = new QWidget;
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stackUp(stack, views, spacing);
    return box;
}

} // namespace

// Shows one of three states: ready, trusted but not ready, or not trusted. The middle one offers a
// restart. `isReady` can be replaced from outside while `isTrusted` asks the platform directly,
// and with the default `isReady` both ask the same question.
QWidget* SetupWindow::permissionPage()
{
    title_->setText(L10n::text(QStringLiteral("Pavrelleの初期設定")));
    const bool ready = isReady();
    const bool isTrusted = platform::Accessibility::shared().isTrusted(false);
    QString status = QStringLiteral("アクセシビリティの許可が必要です");
    if (ready)
        status = QStringLiteral("✓ アクセシビリティは有効です");
    else if (isTrusted)
        status = QStringLiteral("許可済みです。アプリの再起動が必要です");
    QLabel* statusLabel = localized(status, 15, Tone::label);
    if (ready) {
        QPalette palette = statusLabel->palette();
        palette.setColor(QPalette::WindowText, readyColour);
        statusLabel->setPalette(palette);
    }

    // Items are added in the order of `allCases`, so an item's index is also the index that
    // `changeLanguage` looks up. Sorting or filtering the items here would select the wrong
    // language.
    auto* languages = new QComboBox;
    for (const AppLanguage language : AppLanguages::allCases)
        languages->addItem(AppLanguages::title(language));
    const auto selected = std::find(AppLanguages::allCases.begin(), AppLanguages::allCases.end(),
                                    L10n::shared().selection());
    languages->setCurrentIndex(int(selected - AppLanguages::allCases.begin()));
    languages->setAccessibleName(L10n::text(QStringLiteral("言語")));
    // `activated` fires only when the user picks an item, so setting the current index during a
    // render cannot start a language change.
    connect(languages, &QComboBox::activated, this, &SetupWindow::changeLanguage);
    QLabel* languageNote = localized(QStringLiteral("言語を変更するとPavrelleが再起動します。"), 11, Tone::secondary);
    languageNote->setMaximumWidth(languageNoteWidth);
    QWidget* languageSection = vertical(
        {localized(QStringLiteral("言語"), 11, Tone::secondary), GlassTheme::card(languages, languageCardInset), languageNote},
        8);

    // Focus is requested by a zero timer because the page is not in the window yet; the request
    // runs once control is back in the event loop. With the button as the timer's context, it is
    // dropped if the page is deleted first.
    QPushButton* turnOn = button(L10n::text(QStringLiteral("アクセシビリティ設定を開く…")), [this] { openAccessibility(); });
    // Until the permission is there, its button is what the keyboard presses.
    if (!ready)
        QTimer::singleShot(0, turnOn, [turnOn] { turnOn->setFocus(Qt::OtherFocusReason); });
    QList<QWidget*> sections{
        languageSection,
        GlassTheme::card(statusLabel),
        localized(QStringLiteral("システム設定の「プライバシーとセキュリティ → アクセシビリティ」でPavrelleをオンにしてください。設定から戻ると状態を確認します。"),
                  13, Tone::secondary),
        turnOn,
    };
    if (isTrusted && !ready)
        sections.append(button(L10n::text(QStringLiteral("Pavrelleを再起動")), [this] { restart(); }));
    // The desktop's switch is not enough for a Chromium-family browser started without its flag.
    if (browsersWithoutAccessibility) {
        // One note per browser returned. The text already has its values filled in, so it goes to
        // `textLabel` and is not looked up a second time.
        for (const QString& browser : browsersWithoutAccessibility())
            sections.append(textLabel(L10n::text(browserAccessibilityOffNote, browser,
                                                 AccessibilityBrowserInfoProvider::forceAccessibilityFlag),
                                      13, Tone::label));
    }
    sections.append(localized(QStringLiteral("この権限でウィンドウとタブの情報を読み取り、選択した対象を前面に出します。ショートカット入力は切り替え操作の判定に使い、入力内容を記録しません。"),
                              12, Tone::secondary));
    return page(sections, 20);
}

// Describes the keys as they work now, from the tap's bindings and its keep-open mode, then offers
// folder access for the installed browsers.
QWidget* SetupWindow::shortcutsPage()
{
    title_->setText(L10n::text(QStringLiteral("使い方")));
    const HotkeyTap& tap = hotkeyTap_;
    // The first enabled binding in the list names the switcher key; with none enabled, the default
    // stays.
    QString switcherKey = defaultSwitcherKey;
    for (const HotkeyTap::Binding& binding : tap.bindings()) {
        if (binding.enabled) {
            switcherKey = binding.title();
            break;
        }
    }
    const bool keepOpen = tap.keepOpen();
    // `key` is text ready to show, so keys containing words are translated when the row is made.
    // `description` is a lookup key that `localized` translates in the loop below.
    struct Row {
        QString key;
        QString description;
    };
    // Keep-open mode changes three things: typing starts a search, ⌥ also switches to the row, and
    // the row about releasing the key is left out.
    QList<Row> rows{
        {switcherKey, QStringLiteral("一覧を開く")},
        {QStringLiteral("Tab  ← →"), QStringLiteral("アプリを選ぶ")},
        {QStringLiteral("↑ ↓"), QStringLiteral("ウィンドウ・タブを選ぶ")},
        {keepOpen ? L10n::text(QStringLiteral("⌘F・文字を入力")) : QStringLiteral("⌘F"), QStringLiteral("検索")},
        {keepOpen ? QStringLiteral("Enter  ⌥") : QStringLiteral("Enter"), QStringLiteral("選んだ行へ切り替え")},
    };
    if (!keepOpen)
        rows.append({L10n::text(QStringLiteral("キーを離す")), QStringLiteral("選んだ行へ切り替え")});
    rows.append({QStringLiteral("⌘W  ⌘Q"), QStringLiteral("タブ・ウィンドウを閉じる／アプリを終了")});
    rows.append({QStringLiteral("Esc"), QStringLiteral("取り消す")});

    auto* table = new QWidget;
    auto* tableStack = new QVBoxLayout(table);
    tableStack->setContentsMargins(0, 0, 0, 0);
    tableStack->setSpacing(4);
    for (const Row& row : rows) {
        // Modifier symbols read as the keyboard names its keys.
        QLabel* key = textLabel(KeyNotation::shown(row.key), 12, Tone::label);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSize(12);
        mono.setWeight(QFont::Medium);
        key->setFont(mono);
        // One fixed width for each key label lines the descriptions up in a column; it replaces
        // the wider maximum set by `textLabel`.
        key->setFixedWidth(keyColumnWidth);
        auto* line = new QWidget;
        line->setMinimumHeight(keyRowHeight);
        auto* lineStack = new QHBoxLayout(line);
        lineStack->setContentsMargins(0, 0, 0, 0);
        lineStack->setSpacing(18);
        lineStack->addWidget(key);
        lineStack->addWidget(localized(row.description, 14, Tone::label), 1);
        tableStack->addWidget(line);
    }
    QList<QWidget*> sections{GlassTheme::card(table, keyTableInset)};
    // Offered for every installed browser: a folder that reads without a grant takes one too.
    const QList<BrowserDataAccess::Browser> browsers = BrowserDataAccess::installedBrowsers();
    if (!browsers.isEmpty()) {
        // Each button captures only its position in the list. `allowBrowser` fetches the list
        // again and checks the position against it, so both must see the browsers in the same
        // order.
        QList<QWidget*> siteIcons{
            localized(QStringLiteral("タブのサイトアイコンは、ブラウザのデータフォルダから読み取ります（任意）。"), 13, Tone::label)};
        for (int index = 0; index < browsers.size(); ++index)
            siteIcons.append(button(L10n::text(QStringLiteral("%1$@のアクセスを許可…"), browsers[index].name),
                                    [this, index] { allowBrowser(index); }));
        siteIcons.append(localized(QStringLiteral("History（閲覧履歴）とFavicons（画像キャッシュ）を読み取り専用で参照します。外部送信、Cookie・パスワードの読み取り、画面収録は行いません。"),
                                   12, Tone::secondary));
        sections.append(vertical(siteIcons, siteIconSpacing));
    }
    sections.append(localized(QStringLiteral("ショートカットと並び順は、メニューバーのPavrelleから変更できます。"), 13, Tone::secondary));
    return page(sections, 22);
}
