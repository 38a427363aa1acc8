#pragma once

#include "desktop/support/DesktopTest.h"
#include "desktop/support/KeyReceiver.h"
#include "desktop/support/ProgramPanel.h"
#include "desktop/support/RunningProgram.h"
#include "desktopdriver/ScreenChanges.h"

#include <QHash>

#include <memory>
#include <vector>

// The program on a desktop with a session bus and the accessibility switch on, its panel
// driven with keys and read as a screen reader reads it.
class PanelDesktopTest : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(desktop().startSessionBus(busServicesEnvironment_));
        // What a person grants at onboarding; it also lets the test read the panel as a screen reader does.
        ASSERT_TRUE(desktop().turnAccessibilityOn());
        // The panel's entries are read from the accessibility bus, which does not wake the
        // desktop's waits; the program's drawing, which comes with each change, does.
        changes_ = ScreenChanges::watch(desktop().x());
        ASSERT_TRUE(changes_) << "the server cannot report drawing";
    }
    void TearDown() override
    {
        panel_.reset();
        program_.reset();
        receiver_.reset();
        clients_.clear();
        changes_.reset();
        DesktopTest::TearDown();
    }

    // A terminal whose class, and so whose application name, is `name` (no desktop file
    // carries its resource name).
    std::optional<platform::x11::ClientInfo> startTerminal(const QString& name)
    {
        return startClient({QStringLiteral("xterm"), QStringLiteral("-name"), name.toLower(), QStringLiteral("-class"), name,
                            QStringLiteral("-title"), name},
                           name);
    }
    std::optional<platform::x11::ClientInfo> startClient(const QStringList& command, const QString& wmClass)
    {
        clients_.push_back(desktop().launch(command));
        return desktop().waitForClient([&](const platform::x11::ClientInfo& c) {
            return c.wmClass && c.wmClass->className == wmClass && c.viewable;
        });
    }

    // Puts the test's window in front and starts the program with `settings` (on-off settings by
    // key) and the installed applications' `desktopFiles` (contents by file name), through
    // `launcher` when one is given (see RunningProgram::start).
    void startProgram(const QHash<QString, bool>& settings = {}, const QHash<QString, QByteArray>& desktopFiles = {},
                      const QStringList& launcher = {})
    {
        receiver_ = KeyReceiver::create(desktop());
        ASSERT_TRUE(receiver_) << "the window in front did not get the focus";
        desktop().wakeOn(receiver_->fd());
        program_ = RunningProgram::start(desktop(), false, settings, launcher, desktopFiles);
        ASSERT_TRUE(program_) << "pavrelle did not start";
        panel_ = ProgramPanel::connect(desktop(), *program_, *receiver_);
        ASSERT_TRUE(panel_);
    }

    // What the services of the session bus see besides, set before SetUp.
    QHash<QByteArray, QByteArray> busServicesEnvironment_;
    std::unique_ptr<ScreenChanges> changes_;
    std::vector<std::unique_ptr<ChildProcess>> clients_;
    std::unique_ptr<KeyReceiver> receiver_;
    std::unique_ptr<RunningProgram> program_;
    std::unique_ptr<ProgramPanel> panel_;
};
