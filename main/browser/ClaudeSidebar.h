#pragma once

#include "browser/SidebarSource.h"

// Claude's conversations, listed under the section headings of its sidebar.
namespace ClaudeSidebar {
const SidebarSource& source();
}
