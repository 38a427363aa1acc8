#pragma once

#include "platform/application/LoginItem.h"

namespace platform::x11 {

// The login item as an XDG autostart entry in $XDG_CONFIG_HOME/autostart that starts this
// program's own file. The desktop needs no approval for it.
class XdgLoginItem final : public LoginItem {
public:
    // `program` is the absolute path started at login.
    XdgLoginItem(QString autostartFolder, QString program);

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
    static QString defaultFolder();
    static inline const QString entryName = QStringLiteral("pavrelle.desktop");

    Status status() const override;
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;
    bool openSettings() override { return false; }

    QString entryPath() const;

private:
    QString folder_;
    QString program_;
};

} // namespace platform::x11
