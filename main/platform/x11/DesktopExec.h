#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform::x11 {

// The command line of a desktop file's Exec key, as an argument list for starting the
// program directly, never through a shell.
namespace DesktopExec {

// The program and its arguments with the address in place of the %u or %U field code;
// the other field codes are dropped. Absent when the line takes no address (no %u or %U),
// names no program, or is not quoted as desktop files must be.
std::optional<QStringList> withAddress(const QString& exec, const QString& address);

} // namespace DesktopExec

} // namespace platform::x11
