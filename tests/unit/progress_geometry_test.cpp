// The progress window's layout: its size from the label texts, its parts and its place.

#include <gtest/gtest.h>

#include "crashreport/ui/progress_geometry.h"

namespace brevant::crashreport {

namespace {

// The label is as wide as the widest text and as high as the tallest, with a width floor of 220
// and no floor on height. In the last case, widths 221, 400 and 120 give 400, and heights 26, 13
// and 52 give 52. An empty list gives 220 by 0.
TEST(ProgressGeometry, TheLabelTakesTheLargestTextAndAtLeast220Wide) {
    struct Case {
        std::vector<PixelSize> texts;
        int width, height;
    };
    const Case cases[] = {
        {{}, 220, 0},
        {{{100, 13}}, 220, 13},
        {{{300, 13}, {250, 39}}, 300, 39},
        {{{221, 26}, {400, 13}, {120, 52}}, 400, 52},
    };
    for (const Case& c : cases) {
        const PixelSize size = ProgressLabelSize(c.texts);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

// Fixed system metrics and a 1024 by 768 screen, so the expected rectangles can be worked out by
// hand.
ProgressSystemSizes System() {
    ProgressSystemSizes system;
    system.dialogFrameWidth = 3;
    system.dialogFrameHeight = 4;
    system.smallCaptionHeight = 17;
    system.scrollBarHeight = 16;
    system.screen = {1024, 768};
    return system;
}

// With an icon, the 32-pixel icon sits at 9,9 and the label moves to x 51. A label shorter than
// the icon is centred beside it, at y 18 instead of 12. The top of the bar is 12 + label height +
// 12, whatever the label's offset, and the bar spans the label plus the icon: 220 + 40 = 260.
// Activated windows centre on the screen even when a work area is given. Otherwise a window sits 2
// pixels from the bottom right of the work area, or of the screen when there is none, raised by
// one window height per slot. Slot -1 takes the place of slot 0.
TEST(ProgressGeometry, EveryRectangleForEachPlacement) {
    struct Case {
        const char* name;
        std::vector<PixelSize> texts;
        bool withIcon, activate, haveWorkArea;
        ProgressEdges workArea;
        int slot;
        PixelRect window, icon, label, bar;
    };
    // Window: label width (+40 with icon) + 22 + 2*3 wide; label height + 17 + 16 + 2*4 + 36 high.
    const Case cases[] = {
        {"centred, no icon",
         {{300, 13}},
         false,
         true,
         true,
         {0, 0, 800, 600},
         2,
         {(1024 - 328) / 2, (768 - 90) / 2, 328, 90},
         {},
         {11, 12, 300, 13},
         {11, 37, 300, 16}},
        {"centred, icon beside a short label",
         {{100, 13}},
         true,
         true,
         false,
         {},
         -1,
         {(1024 - 288) / 2, (768 - 90) / 2, 288, 90},
         {9, 9, 32, 32},
         {51, 18, 220, 13},
         {11, 37, 260, 16}},
        {"icon beside a tall label",
         {{250, 39}},
         true,
         true,
         false,
         {},
         -1,
         {(1024 - 318) / 2, (768 - 116) / 2, 318, 116},
         {9, 9, 32, 32},
         {51, 12, 250, 39},
         {11, 63, 290, 16}},
        {"corner, first slot",
         {{300, 13}},
         false,
         false,
         true,
         {0, 0, 1024, 738},
         0,
         {1024 - 2 - 328, 738 - 2 - 90, 328, 90},
         {},
         {11, 12, 300, 13},
         {11, 37, 300, 16}},
        {"corner, third slot stacks above two windows",
         {{300, 13}},
         false,
         false,
         true,
         {100, 50, 900, 700},
         2,
         {900 - 2 - 328, 700 - 2 - 2 * 90 - 90, 328, 90},
         {},
         {11, 12, 300, 13},
         {11, 37, 300, 16}},
        {"corner, all slots taken: the first one",
         {{300, 13}},
         false,
         false,
         true,
         {0, 0, 1024, 738},
         -1,
         {1024 - 2 - 328, 738 - 2 - 90, 328, 90},
         {},
         {11, 12, 300, 13},
         {11, 37, 300, 16}},
        {"corner without a work area: the screen",
         {{300, 13}},
         false,
         false,
         false,
         {0, 0, 500, 500},
         1,
         {1024 - 2 - 328, 768 - 2 - 90 - 90, 328, 90},
         {},
         {11, 12, 300, 13},
         {11, 37, 300, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressLayoutInput input;
        input.labelTexts = c.texts;
        input.withIcon = c.withIcon;
        input.activate = c.activate;
        input.haveWorkArea = c.haveWorkArea;
        input.workArea = c.workArea;
        input.cornerSlot = c.slot;
        input.system = System();
        const ProgressGeometry geometry = LayOutProgressWindow(input);
        EXPECT_EQ(geometry.window, c.window);
        EXPECT_EQ(geometry.icon, c.icon);
        EXPECT_EQ(geometry.label, c.label);
        EXPECT_EQ(geometry.bar, c.bar);
    }
}

}  // namespace
}  // namespace brevant::crashreport
