#include "support/TestEnvironment.h"

TestEnvironment::TestEnvironment()
    : dispatcher_(std::make_unique<platform::sim::VirtualDispatcher>()),
      settings_(std::make_unique<platform::SettingsStore>()),
      folders_(platform::Folders::under(scratch_.path()))
{
    platform::Dispatcher::install(dispatcher_.get());
    platform::Settings::install(settings_.get());
    platform::Folders::install(folders_);
}

TestEnvironment::~TestEnvironment()
{
    platform::Dispatcher::install(nullptr);
    platform::Settings::install(nullptr);
}
