#pragma once
// How big a text is in a window's font: the one question the layouts ask of the system, so that
// the layout arithmetic stays testable with measurements of the test's own choosing.

#include <string_view>

#include "crashreport/ui/pixel_geometry.h"

namespace brevant::crashreport {

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // The width of the text on one line.
    virtual int LineWidth(std::u16string_view text) const = 0;
    // The text broken at words into lines no wider than the width (a word wider than that
    // stays whole), and the size those lines take.
    virtual PixelSize WrappedSize(std::u16string_view text, int width) const = 0;
};

}  // namespace brevant::crashreport
