#pragma once

#include "platform/accessibility/Accessibility.h"

#include <QString>

// The form of an accessibility error in log lines: its name and code, "cannotComplete(-25204)".
QString logName(platform::AXError error);
