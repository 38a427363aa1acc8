#pragma once

#include <QString>

namespace platform {

// Where the program keeps its files: the Application Support, Caches and
// temporary folders of the design, mapped onto the XDG folders. Tests point
// them at a scratch folder.
struct Folders {
    QString applicationSupport; // $XDG_DATA_HOME, else ~/.local/share
    QString caches;             // $XDG_CACHE_HOME, else ~/.cache
    QString configuration;      // $XDG_CONFIG_HOME, else ~/.config (settings, browser profiles)
    QString temporary;          // a private per-user folder (mode 0700)
    QString home;

    static Folders fromEnvironment();
    // Every folder below `root`, for tests.
    static Folders under(const QString& root);

    static const Folders& shared();
    static void install(const Folders& folders);
};

} // namespace platform
