#pragma once
// Where the progress window and its parts go, from the measured label texts and the system's
// sizes: the window, the icon, the label and the bar, and the window's place on the screen
// (centred when it takes the focus, else stacked up from the work area's bottom-right corner).

#include <vector>

#include "crashreport/ui/pixel_geometry.h"

namespace brevant::crashreport {

// Windows of several programs share the corner: each takes the first free one of these slots.
inline constexpr int kProgressCornerSlots = 8;

struct ProgressEdges {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct ProgressSystemSizes {
    int dialogFrameWidth = 0;    // SM_CXDLGFRAME
    int dialogFrameHeight = 0;   // SM_CYDLGFRAME
    int smallCaptionHeight = 0;  // SM_CYSMCAPTION
    int scrollBarHeight = 0;     // SM_CYVSCROLL, also the bar's height
    PixelSize screen;            // SM_CXSCREEN, SM_CYSCREEN
};

struct ProgressLayoutInput {
    std::vector<PixelSize> labelTexts;  // each text still to come, measured
    bool withIcon = false;
    ProgressSystemSizes system;
    bool activate = false;
    bool haveWorkArea = false;  // else the whole screen is the work area
    ProgressEdges workArea;
    int cornerSlot = -1;  // the free corner slot; -1 when all are taken
};

struct ProgressGeometry {
    PixelRect window;  // in screen coordinates
    PixelRect icon;    // the rest in the window's client coordinates; empty without an icon
    PixelRect label;
    PixelRect bar;
};

// The label is as large as the largest text, at least 220 wide.
PixelSize ProgressLabelSize(const std::vector<PixelSize>& texts);

ProgressGeometry LayOutProgressWindow(const ProgressLayoutInput& input);

}  // namespace brevant::crashreport
