#pragma once

#include "platform/statusitem/StatusItem.h"

#include <QStringList>

#include <optional>

namespace platform::sim {

// The status item as data: the image and look it was given, and the menu it opened last.
class SimStatusItem final : public StatusItem {
public:
    void setImage(const Image& image) override { image_ = image; }
    void setDimmed(bool dimmed) override { dimmed_ = dimmed; }
    void setMenuBuilder(std::function<Menu()> builder) override { builder_ = std::move(builder); }

    const std::optional<Image>& image() const { return image_; }
    bool dimmed() const { return dimmed_; }
    // Opens the menu as a click on the item does; empty without a builder.
    const Menu& open();
    // The item reached through these titles, submenus first, in the menu opened last.
    const MenuItem* find(const QStringList& titles) const;
    // Chooses that item when it is enabled and has an action; false otherwise.
    bool choose(const QStringList& titles);

private:
    std::optional<Image> image_;
    bool dimmed_ = false;
    std::function<Menu()> builder_;
    Menu opened_;
};

} // namespace platform::sim
