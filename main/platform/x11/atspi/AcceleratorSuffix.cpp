#include "platform/x11/atspi/AcceleratorSuffix.h"

#include <QRegularExpression>

namespace platform::x11::atspi::AcceleratorSuffix {

QString strip(const QString& name)
{
    // One or more modifiers joined by "+" to a key, or a function key alone, after a space.
    static const QRegularExpression suffix(
        QStringLiteral("\\s+(?:(?:(?:Ctrl|Alt|Shift|Super|Meta|Search)\\+)+\\S+|F(?:[1-9]|1[0-9]|2[0-4]))$"));
    QString stripped = name;
    stripped.remove(suffix);
    return stripped.isEmpty() ? name : stripped;
}

} // namespace platform::x11::atspi::AcceleratorSuffix
