#pragma once

#include <QColor>

#include <optional>

namespace platform {

// The colours the drawing asks for by meaning; each resolves per appearance.
enum class ColorRole {
    label,
    secondaryLabel,
    tertiaryLabel,
    separator,
    controlAccent,
    windowBackground,
    controlBackground,
    systemOrange,
    fixed, // a colour that is the same in every appearance
};

// A role, optionally at a given alpha that replaces the role's own.
struct Color {
    ColorRole role = ColorRole::label;
    std::optional<double> alpha;
    QColor fixedColor; // only for ColorRole::fixed

    static Color of(ColorRole role) { return {role, std::nullopt, {}}; }
    static Color of(ColorRole role, double alpha) { return {role, alpha, {}}; }
    // A grey level from 0 (black) to 1 (white) at an alpha.
    static Color gray(double white, double alpha) { return {ColorRole::fixed, alpha, QColor::fromRgbF(white, white, white)}; }
    static Color white(double alpha) { return gray(1, alpha); }
    static Color black(double alpha) { return gray(0, alpha); }

    friend bool operator==(const Color& a, const Color& b)
    {
        return a.role == b.role && a.alpha == b.alpha && a.fixedColor == b.fixedColor;
    }
};

} // namespace platform
