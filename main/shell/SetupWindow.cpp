/*
 * Runs the setup window: builds it once, shows a page per step and reports the outcome through
 * callbacks. `showOnboarding` resets the state and calls `build` on first use, then `render`,
 * which replaces the page and brings header and footer in line with `step_`. Buttons, a return to
 * the application and permission changes lead back to `render`. Closing passes through
 * `windowWillClose`, where `didFinish_` and `isRestarting_` decide whether setup counts as
 * deferred, so they must be set before a close.
 */
#include "shell/SetupWindow.h"

#include "browserdata/BrowserDataAccess.h"
#include "presentation/GlassTheme.h"
#include "platform/accessibility/Accessibility.h"
#include "switcher/controller/SwitcherController.h"
#include "windows/L10n.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// The window leaves this margin to the screen's usable area and grows no larger than the cap.
constexpr int screenMargin = 80;
constexpr int maximumWidth = 860;
constexpr int maximumHeight = 780;
// Without a screen.
constexpr int fallbackHeight = 770;
constexpr int headingSize = 27;
constexpr int progressSize = 11;
constexpr int progressBarHeight = 4;
constexpr int iconSize = 46;
constexpr int footerButtonHeight = 36;

bool trusted() { return platform::Accessibility::shared().isTrusted(false); }
} // namespace

// The top-level window; closing it only hides it and tells the controller.
class SetupWindow::Window : public QWidget {
public:
    explicit Window(std::function<void()> willClose) : willClose_(std::move(willClose)) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // The callback runs while the window is still open, for any close request, whether from
        // the title bar or from a button.
        willClose_();
        event->accept();
    }

private:
    std::function<void()> willClose_;
};

SetupWindow::SetupWindow(SwitcherController& controller, HotkeyTap& hotkeyTap)
    : controller_(controller), hotkeyTap_(hotkeyTap)
{
    // A default that the owner may replace; the pages and `next` call `isReady` instead of asking
    // the platform themselves.
    isReady = [] { return trusted(); };
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            becameActive();
    });
}

// Defined here because deleting `window_` needs the complete `Window` type, which only this source
// has.
SetupWindow::~SetupWindow() = default;

QWidget* SetupWindow::window() const { return window_.get(); }

bool SetupWindow::isVisible() const { return window_ && window_->isVisible(); }

void SetupWindow::showOnboarding()
{
    // The window is reused, so flags left from an earlier run have to go: an old `didFinish_`
    // would keep the next close from reporting a deferral.
    didFinish_ = false;
    isRestarting_ = false;
    step_ = 0;
    if (onSeen)
        onSeen();
    controller_.cancel();
    if (!window_)
        build();
    render();
    // Centres the window in the usable area: for 1920 by 1040 and a window of 860 by 780, (959,
    // 519) minus (429, 389) gives (530, 130).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window_->move(screen->availableGeometry().center() - window_->rect().center());
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void SetupWindow::build()
{
    window_ = std::make_unique<Window>([this] { windowWillClose(); });
    QSize size(maximumWidth, fallbackHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect usable = screen->availableGeometry();
        // A usable area of 1280 by 720 gives 860 by 640: the width meets its cap, the height is
        // 720 less the margin.
        size = {std::min(usable.width() - screenMargin, maximumWidth),
                std::min(usable.height() - screenMargin, maximumHeight)};
    }
    window_->setFixedSize(size);
    window_->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                            | Qt::WindowMinimizeButtonHint);

    auto* content = new QWidget;
    title_ = new QLabel;
    QFont headingFont = title_->font();
    headingFont.setPointSize(headingSize);
    headingFont.setWeight(QFont::DemiBold);
    title_->setFont(headingFont);
    progress_ = new QLabel;
    QFont progressFont = progress_->font();
    progressFont.setPointSize(progressSize);
    progressFont.setWeight(QFont::Medium);
    progress_->setFont(progressFont);
    progress_->setForegroundRole(QPalette::PlaceholderText);
    progressBar_ = new QProgressBar;
    progressBar_->setRange(0, stepCount);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedHeight(progressBarHeight);

    auto* icon = new QLabel;
    icon->setPixmap(QApplication::windowIcon().pixmap(iconSize, iconSize));
    icon->setFixedSize(iconSize, iconSize);
    icon->setAccessibleName(QString());
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(progress_);
    texts->addWidget(title_);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addLayout(texts);
    row->addStretch();
    auto* header = new QVBoxLayout;
    header->setSpacing(18);
    header->addLayout(row);
    header->addWidget(progressBar_);

    scroll_ = new QScrollArea;
    // The page is as wide as the scroll area and as tall as its wrapped texts need.
    scroll_->setWidgetResizable(false);
    scrollViewport_ = scroll_->viewport();
    // The viewport's width changes without the window being resized, for instance when the
    // vertical scroll bar appears, so `eventFilter` watches it to refit the page.
    scroll_->viewport()->installEventFilter(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);

    laterButton_ = new QPushButton(L10n::text(QStringLiteral("後で設定")));
    backButton_ = new QPushButton(L10n::text(QStringLiteral("戻る")));
    backButton_->setIcon(window_->style()->standardIcon(QStyle::SP_ArrowBack));
    nextButton_ = new QPushButton(L10n::text(QStringLiteral("次へ")));
    nextButton_->setDefault(true);
    auto* footer = new QHBoxLayout;
    footer->setSpacing(10);
    footer->addWidget(laterButton_);
    footer->addStretch();
    footer->addWidget(backButton_);
    footer->addWidget(nextButton_);
    for (QPushButton* footerButton : {laterButton_, backButton_, nextButton_}) {
        GlassTheme::style(footerButton, footerButton == nextButton_);
        footerButton->setMinimumHeight(footerButtonHeight);
    }
    connect(laterButton_, &QPushButton::clicked, this, &SetupWindow::closeWindow);
    connect(backButton_, &QPushButton::clicked, this, &SetupWindow::back);
    connect(nextButton_, &QPushButton::clicked, this, &SetupWindow::next);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* headerBox = new QWidget;
    headerBox->setLayout(header);
    headerBox->setContentsMargins(28 - 9, 52 - 9, 28 - 9, 0);
    layout->addWidget(headerBox);
    layout->addSpacing(14);
    layout->addWidget(scroll_, 1);
    layout->addSpacing(12);
    auto* footerBox = new QWidget;
    footerBox->setLayout(footer);
    footerBox->setContentsMargins(24 - 9, 0, 24 - 9, 18 - 9);
    layout->addWidget(footerBox);
    // `render` activates the window's layout without a null check, and nothing else here sets one,
    // so the window must have its layout after this call.
    GlassTheme::install(window_.get(), content, false);
}

// Brings the whole window in line with `step_` and the current permission. Does nothing before
// `build`.
void SetupWindow::render()
{
    if (!window_)
        return;
    window_->setWindowTitle(L10n::text(QStringLiteral("Pavrelleの初期設定")));
    progress_->setText(L10n::text(QStringLiteral("初期設定  ·  %1$@ / %2$@"), QString::number(step_ + 1),
                                  QString::number(stepCount)));
    progressBar_->setValue(step_ + 1);
    // The old page goes once the event that may come from one of its controls has finished.
    if (QWidget* old = scroll_->takeWidget())
        old->deleteLater();
    // The scroll area owns the page from here. It has to be empty by now, since `setWidget`
    // deletes a page still in place at once, possibly while one of its buttons is handling a
    // click.
    scroll_->setWidget(step_ == 0 ? permissionPage() : shortcutsPage());
    fitPage();
    backButton_->setHidden(step_ == 0);
    nextButton_->setText(L10n::text(step_ == stepCount - 1 ? QStringLiteral("完了") : QStringLiteral("次へ")));
    // Only the first step waits for the permission. `next` tests it again, as it may have changed
    // since this render.
    nextButton_->setEnabled(step_ != 0 || isReady());
    window_->layout()->activate();
    // Each render starts at the top of the page, also one that merely refreshes the status.
    scroll_->verticalScrollBar()->setValue(0);
}

// Sizes the page by hand, since the scroll area does not resize it: the viewport's width first,
// then the height its texts need at that width. It must run after each new page and each viewport
// resize.
void SetupWindow::fitPage()
{
    QWidget* page = scroll_->widget();
    if (!page)
        return;
    const int width = scroll_->viewport()->width();
    // A page of wrapped texts has no useful minimum: it would be as tall as its texts
    // wrapped at their narrowest.
    const QLayout* layout = page->layout();
    const int height = layout->hasHeightForWidth() ? layout->heightForWidth(width) : layout->minimumSize().height();
    page->setFixedSize(width, height);
}

bool SetupWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrollViewport_ && event->type() == QEvent::Resize)
        fitPage();
    // The event is only observed; returning true would keep the viewport from handling its own
    // resize.
    return false;
}

void SetupWindow::back()
{
    step_ = std::max(step_ - 1, 0);
    render();
}

void SetupWindow::next()
{
    if (step_ == 0 && !isReady())
        return;
    if (step_ < stepCount - 1) {
        ++step_;
        render();
        return;
    }
    // Set before closing, so `windowWillClose` does not report a finished setup as deferred.
    didFinish_ = true;
    if (onFinish)
        onFinish();
    window_->close();
}

void SetupWindow::closeWindow()
{
    if (window_)
        window_->close();
}

// Reports a deferral when the window closes before setup is finished, unless a restart is under
// way. The later button and the title bar both end up here.
void SetupWindow::windowWillClose()
{
    if (!didFinish_ && !isRestarting_ && onDefer)
        onDefer();
}

void SetupWindow::becameActive()
{
    if (!isVisible())
        return;
    // The owner checks the permission first, so the render that follows can show the result, for
    // example after a visit to the system settings.
    if (onCheckPermission)
        onCheckPermission();
    render();
}

void SetupWindow::refreshStatus()
{
    // Only the first step shows the permission; rendering the other would just throw its scroll
    // position away.
    if (isVisible() && step_ == 0)
        render();
}

void SetupWindow::changeLanguage(int index)
{
    if (index < 0 || index >= int(AppLanguages::allCases.size()))
        return;
    const AppLanguage language = AppLanguages::allCases[size_t(index)];
    // Choosing the current language again must not restart the program.
    if (language == L10n::shared().selection())
        return;
    L10n::shared().select(language);
    // Set before the callback, because the restart may close the window and that close is no
    // deferral.
    isRestarting_ = true;
    if (onRestart)
        onRestart();
}

void SetupWindow::allowBrowser(int index)
{
    // The list is fetched anew and may be shorter than when the button was made, hence the range
    // check.
    const QList<BrowserDataAccess::Browser> browsers = BrowserDataAccess::installedBrowsers();
    if (index < 0 || index >= browsers.size())
        return;
    BrowserDataAccess::shared().chooseFolder(browsers[index].folder, browsers[index].name, true);
    render();
}

void SetupWindow::restart()
{
    isRestarting_ = true;
    if (onRestart)
        onRestart();
}

void SetupWindow::openAccessibility()
{
    if (onOpenAccessibility)
        onOpenAccessibility();
}

QPushButton* SetupWindow::button(const QString& title, std::function<void()> action)
{
    auto* made = new QPushButton(title);
    // The accessibility button is recognised by its translated title, so this key must stay
    // identical to the one in `permissionPage`, or the button loses its distinct style.
    GlassTheme::style(made, title == L10n::text(QStringLiteral("アクセシビリティ設定を開く…")));
    connect(made, &QPushButton::clicked, this, std::move(action));
    return made;
}
