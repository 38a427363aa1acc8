/*
 * Installs each test's own dispatcher, settings, folders and log as the platform services before
 * the test body runs.
 */
#include "support/TestEnvironment.h"

#include "windows/Log.h"

TestEnvironment::TestEnvironment()
    : dispatcher_(std::make_unique<platform::sim::VirtualDispatcher>()),
      settings_(std::make_unique<platform::SettingsStore>()),
      folders_(platform::Folders::under(scratch_.path()))
{
    platform::Dispatcher::install(dispatcher_.get());
    platform::Settings::install(settings_.get());
    platform::Folders::install(folders_);
    platform::SystemLog::install(&log_);
    Log::resetForTesting();
}

TestEnvironment::~TestEnvironment()
{
    // This body runs before the members are destroyed, so these three are uninstalled while they
    // still exist.
    platform::Dispatcher::install(nullptr);
    platform::Settings::install(nullptr);
    platform::SystemLog::install(nullptr);
}
