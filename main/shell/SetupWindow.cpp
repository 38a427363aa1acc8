#include "shell/SetupWindow.h"

void SetupWindow::showOnboarding() { visible_ = true; }

void SetupWindow::refreshStatus() {}
