/*
 * Turns a colour role and an appearance into a concrete QColor. resolve picks one of a role's four
 * literal variants by the dark and increaseContrast flags, then lets an explicit alpha replace the
 * variant's own. No state is kept, so equal arguments give equal colours.
 */
#include "platform/canvas/ColorTable.h"

namespace platform {

namespace {

struct Entry {
    QColor light;
    QColor dark;
    QColor lightContrast;
    QColor darkContrast;
};

QColor rgba(int r, int g, int b, double a)
{
    return QColor::fromRgbF(r / 255.0, g / 255.0, b / 255.0, a);
}

Entry entry(ColorRole role)
{
    switch (role) {
    case ColorRole::label:
        return {rgba(0, 0, 0, 0.85), rgba(255, 255, 255, 0.85), rgba(0, 0, 0, 1), rgba(255, 255, 255, 1)};
    case ColorRole::secondaryLabel:
        return {rgba(0, 0, 0, 0.5), rgba(255, 255, 255, 0.55), rgba(0, 0, 0, 0.7), rgba(255, 255, 255, 0.75)};
    case ColorRole::tertiaryLabel:
        return {rgba(0, 0, 0, 0.26), rgba(255, 255, 255, 0.25), rgba(0, 0, 0, 0.5), rgba(255, 255, 255, 0.5)};
    case ColorRole::separator:
        return {rgba(0, 0, 0, 0.1), rgba(255, 255, 255, 0.1), rgba(0, 0, 0, 0.3), rgba(255, 255, 255, 0.3)};
    case ColorRole::controlAccent:
        return {rgba(0, 122, 255, 1), rgba(10, 132, 255, 1), rgba(0, 64, 221, 1), rgba(64, 156, 255, 1)};
    case ColorRole::windowBackground:
        return {rgba(236, 236, 236, 1), rgba(50, 50, 50, 1), rgba(236, 236, 236, 1), rgba(50, 50, 50, 1)};
    case ColorRole::controlBackground:
        return {rgba(255, 255, 255, 1), rgba(30, 30, 30, 1), rgba(255, 255, 255, 1), rgba(30, 30, 30, 1)};
    case ColorRole::systemOrange:
        return {rgba(255, 149, 0, 1), rgba(255, 159, 10, 1), rgba(201, 52, 0, 1), rgba(255, 179, 64, 1)};
    case ColorRole::fixed:
        break;
    }
    // Reached by ColorRole::fixed, which has no row here. The four colours are then invalid
    // QColors, so resolve must not look this role up.
    return {};
}

} // namespace

QColor ColorTable::resolve(const Color& color, const Appearance& appearance)
{
    QColor resolved = color.fixedColor;
    if (color.role != ColorRole::fixed) {
        const Entry e = entry(color.role);
        if (appearance.increaseContrast)
            resolved = appearance.dark ? e.darkContrast : e.lightContrast;
        else
            resolved = appearance.dark ? e.dark : e.light;
    }
    // The alpha replaces the table's and is not multiplied with it: label at 0.5 in the plain
    // light appearance is black at 0.5, not at 0.85 × 0.5 = 0.425.
    if (color.alpha)
        resolved.setAlphaF(float(*color.alpha));
    return resolved;
}

} // namespace platform
