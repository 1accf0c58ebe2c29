/*
 * Sizes the progress window around a label as large as its largest text, with an optional 32-pixel
 * icon to its left and a bar under both. The window's outer size adds the system's frame, caption
 * and bar heights. When activated, the window is centred on the screen. Otherwise it goes to the
 * work area's bottom-right corner, stacked upward by its corner slot.
 */
#include "crashreport/ui/progress_geometry.h"

#include <algorithm>

namespace brevant::crashreport {

namespace {

constexpr int kIconSide = 32;
constexpr int kMinLabelWidth = 220;

}  // namespace

PixelSize ProgressLabelSize(const std::vector<PixelSize>& texts) {
    // Starting at 220 wide and 0 high, an empty list gives a 220 × 0 label.
    PixelSize size{kMinLabelWidth, 0};
    for (const PixelSize& text : texts) {
        size.width = std::max(size.width, text.width);
        size.height = std::max(size.height, text.height);
    }
    return size;
}

ProgressGeometry LayOutProgressWindow(const ProgressLayoutInput& input) {
    const ProgressSystemSizes& system = input.system;
    const PixelSize label = ProgressLabelSize(input.labelTexts);
    // The icon and its gap take 40 pixels, and the bar uses this width too, so it spans under icon
    // and label alike.
    const int labelAreaWidth = label.width + (input.withIcon ? 40 : 0);

    ProgressGeometry geometry;
    geometry.window.width = labelAreaWidth + 22 + 2 * system.dialogFrameWidth;
    geometry.window.height =
        label.height + system.smallCaptionHeight + system.scrollBarHeight + 2 * system.dialogFrameHeight + 36;

    int labelX = 11, labelY = 12;
    if (input.withIcon) {
        geometry.icon = {9, 9, kIconSide, kIconSide};
        labelX = 51;
        // A short label stands beside the icon's middle.
        if (label.height < 26) labelY = 12 + (26 - label.height) / 2;
    }
    geometry.label = {labelX, labelY, label.width, label.height};
    geometry.bar = {11, label.height + 24, labelAreaWidth, system.scrollBarHeight};

    if (input.activate) {
        // Integer halves: a 1920-wide screen and a 301-wide window put the left at 809.
        geometry.window.left = (system.screen.width - geometry.window.width) / 2;
        geometry.window.top = (system.screen.height - geometry.window.height) / 2;
    } else {
        const ProgressEdges work =
            input.haveWorkArea ? input.workArea : ProgressEdges{0, 0, system.screen.width, system.screen.height};
        // An out-of-range slot, -1 included, falls back to slot 0.
        const int slot = input.cornerSlot < 0 || input.cornerSlot >= kProgressCornerSlots ? 0 : input.cornerSlot;
        geometry.window.left = work.right - 2 - geometry.window.width;
        // Each slot lifts the window by its own height, 2 pixels in from the corner: with the
        // bottom at 1040, a 100-high window in slot 2 gets its top at 1040 - 2 - 200 - 100 = 738.
        geometry.window.top = work.bottom - 2 - slot * geometry.window.height - geometry.window.height;
    }
    return geometry;
}

}  // namespace brevant::crashreport
