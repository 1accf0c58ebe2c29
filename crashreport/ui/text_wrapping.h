#pragma once
// Text broken into the lines a window shows it in. The breaks are made here, and the window is
// handed the lines as they are: a control's own word wrapping may measure a line narrower than
// it draws it and cut off its end.

#include <string>
#include <string_view>
#include <vector>

#include "crashreport/ui/pixel_geometry.h"
#include "crashreport/ui/text_measure.h"

namespace brevant::crashreport {

struct WrappedText {
    std::vector<std::u16string> lines;
    PixelSize size;  // the widest line as drawn, and every line's height together

    // The lines joined by CR LF, as a multi-line control takes them.
    std::u16string Joined() const;
};

// Breaks the text at its line breaks (CR LF or LF) and at spaces into lines no wider than the
// width; a word wider than that stands whole on a line of its own. Every paragraph, an empty one
// too, takes at least one line.
WrappedText WrapText(std::u16string_view text, int width, const TextMeasure& measure);

}  // namespace brevant::crashreport
