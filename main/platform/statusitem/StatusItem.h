#pragma once

#include "platform/Shared.h"
#include "platform/statusitem/Menu.h"

#include <QImage>
#include <QString>

#include <functional>

namespace platform {

// The program's image in the system's status area and the menu it opens.
class StatusItem : public Shared<StatusItem> {
public:
    // A template image: only its alpha counts; the status area colours it to suit its look.
    struct Image {
        QImage mask;
        QString accessibilityDescription;
    };

    virtual ~StatusItem() = default;
    virtual void setImage(const Image& image) = 0;
    // The disabled look.
    virtual void setDimmed(bool dimmed) = 0;
    // Called each time the menu is about to open; what it returns is the menu shown.
    virtual void setMenuBuilder(std::function<Menu()> builder) = 0;
};

} // namespace platform
