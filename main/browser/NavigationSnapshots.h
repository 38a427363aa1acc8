#pragma once

#include "windows/BrowserNavigationSnapshot.h"

#include <QHash>

#include <cstdint>

// The latest navigation snapshot of each scanned window, by window number.
using NavigationSnapshots = QHash<uint32_t, BrowserNavigationSnapshot>;
