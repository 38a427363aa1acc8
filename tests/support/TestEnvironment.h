#pragma once

#include "platform/folders/Folders.h"
#include "platform/sim/CapturingLog.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sim/VirtualDispatcher.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Virtual time, in-memory settings, scratch folders and a captured log, installed as the
// platform services for the length of one test.
class TestEnvironment : public ::testing::Test {
protected:
    TestEnvironment();
    ~TestEnvironment() override;

    platform::sim::VirtualDispatcher& dispatcher() { return *dispatcher_; }
    platform::SettingsStore& settings() { return *settings_; }
    platform::sim::CapturingLog& log() { return log_; }
    const platform::Folders& folders() const { return folders_; }
    // Runs what is due now.
    void settle() { dispatcher_->runUntilIdle(); }
    void advance(platform::Seconds seconds) { dispatcher_->advance(seconds); }

private:
    QTemporaryDir scratch_;
    std::unique_ptr<platform::sim::VirtualDispatcher> dispatcher_;
    std::unique_ptr<platform::SettingsStore> settings_;
    platform::Folders folders_;
    platform::sim::CapturingLog log_;
};
