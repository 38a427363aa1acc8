#pragma once

#include "platform/statusitem/StatusItem.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>

namespace platform::x11 {

// The status item as a tray icon: a StatusNotifierItem where the desktop has a watcher, an
// XEmbed tray icon otherwise. Its menu is filled from the builder each time it opens; the
// template image takes the colour of the text of the desktop's current look.
class QtStatusItem final : public QObject, public StatusItem {
    Q_OBJECT
public:
    // How much of the mark shows through in the disabled look.
    static constexpr double dimmedOpacity = 0.35;

    QtStatusItem();
    ~QtStatusItem() override;

    void setImage(const Image& image) override;
    void setDimmed(bool dimmed) override;
    void setMenuBuilder(std::function<Menu()> builder) override;

    // The image as shown: tinted for the current look and dimmed when asked.
    QImage shownImage() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refill();
    void fill(QMenu* menu, const Menu& items);
    void showImage();

    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon tray_;
    std::optional<Image> image_;
    bool dimmed_ = false;
    std::function<Menu()> builder_;
};

} // namespace platform::x11
