#pragma once
// How big a text is in a window's font: the one question the layouts ask of the system, so that
// the layout arithmetic stays testable with measurements of the test's own choosing.

#include <string_view>

#include "crashreport/ui/pixel_geometry.h"

namespace brevant::crashreport {

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // The width of a caption on one line; an "&" marks its access key and takes no room.
    virtual int LineWidth(std::u16string_view text) const = 0;
    // The width of plain text on one line, every character drawn as it stands.
    virtual int TextWidth(std::u16string_view text) const = 0;
    // How far plain text on one line reaches when drawn: a system may draw a line a few pixels
    // wider than its characters measure.
    virtual int DrawnWidth(std::u16string_view text) const { return TextWidth(text); }
    // The height of one line of text.
    virtual int LineHeight() const = 0;
};

}  // namespace brevant::crashreport
