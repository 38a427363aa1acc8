#pragma once

namespace platform {

enum class FontWeight { regular, medium, semibold };

// The system font at a size in points; digits of equal width on request.
struct Font {
    double size = 13;
    FontWeight weight = FontWeight::regular;
    bool monospacedDigits = false;

    static Font system(double size, FontWeight weight = FontWeight::regular) { return {size, weight, false}; }
    static Font monospacedDigit(double size, FontWeight weight) { return {size, weight, true}; }

    friend bool operator==(const Font&, const Font&) = default;
};

// Vertical measures of a font; the descender is negative (below the baseline).
struct FontMetrics {
    double ascender = 0;
    double descender = 0;
    double leading = 0;
};

} // namespace platform
