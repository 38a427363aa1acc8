#pragma once

#include "browser/SidebarSource.h"

// Figma's open files, listed from its tab bar.
namespace FigmaTabs {
const SidebarSource& source();
}
