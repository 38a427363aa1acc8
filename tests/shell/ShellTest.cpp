#include "ShellTest.h"

ShellTest::ShellTest()
{
    platform::TapHost::install(&taps_);
    platform::AccessibilityBroadcast::install(&broadcast_);
}

ShellTest::~ShellTest()
{
    delegate_.reset();
    windowStore_.reset();
    platform::AccessibilityBroadcast::install(nullptr);
    platform::TapHost::install(nullptr);
}

void ShellTest::setTrusted(bool trusted)
{
    desktop().setTrusted(trusted);
    taps_.setTrusted(trusted);
}

AppDelegate& ShellTest::launchDelegate(std::unique_ptr<SwitcherControllerSeam> controller)
{
    hotkeyTap_ = std::make_shared<HotkeyTap>();
    windowStore_ = std::make_unique<WindowStore>();
    recencyStore_ = std::make_unique<RecencyStore>();
    if (!controller) {
        auto recording = std::make_unique<RecordingController>();
        controller_ = recording.get();
        controllerCalls_ = recording->calls;
        controller = std::move(recording);
    }
    delegate_ = std::make_unique<AppDelegate>(std::move(controller),
                                              AppDelegate::Services{*hotkeyTap_, *windowStore_, *recencyStore_});
    delegate_->applicationDidFinishLaunching();
    return *delegate_;
}

QList<uint32_t> ShellTest::publishedWindows() const
{
    QList<uint32_t> numbers;
    if (controller_ && !controller_->updates.isEmpty())
        for (const WindowItem& item : controller_->updates.last())
            numbers.append(item.id);
    return numbers;
}

int ShellTest::linesStartingWith(const QString& category, const QString& prefix)
{
    int count = 0;
    for (const QString& message : log().messages(category))
        count += message.startsWith(prefix) ? 1 : 0;
    return count;
}
