#pragma once

#include "platform/screens/DisplaySettings.h"

#include <QObject>

namespace platform {

// Display options from the Qt palette and the accessibility state. Linux desktops
// have no switch for more contrast or less transparency that Qt reports, so those
// two read as off.
class QtDisplaySettings : public QObject, public DisplaySettings {
public:
    QtDisplaySettings();

    DisplayOptions options() const override;
    bool hasNativeGlass() const override;
    bool hasCompositor() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace platform
