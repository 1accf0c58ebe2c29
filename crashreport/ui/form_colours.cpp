/*
 * Derives form colours from the system colours by changing each of a packed colour's three low
 * bytes on its own and clamping each result to 0..255.
 */
#include "crashreport/ui/form_colours.h"

#include <algorithm>

namespace brevant::crashreport {

namespace {

int Channel(PackedColour colour, int index) {
    // Index 0 is the lowest byte.
    return static_cast<int>(colour >> (8 * index) & 0xFF);
}

PackedColour PerChannel(PackedColour colour, int (*change)(int channel, int index, int amount), int amount) {
    return PackColour(std::clamp(change(Channel(colour, 0), 0, amount), 0, 255),
                      std::clamp(change(Channel(colour, 1), 1, amount), 0, 255),
                      std::clamp(change(Channel(colour, 2), 2, amount), 0, 255));
}

}  // namespace

PackedColour FormBackground(PackedColour face) {
    return LighterOrDarker(face, 0x080808);
}

PackedColour PanelFrame(PackedColour face) {
    return DarkerOrLighter(face, 0x101010);
}

PackedColour PaleFrame(PackedColour face) {
    // Each channel goes halfway to 128: 240 becomes 248, and 0 becomes 128.
    return PerChannel(face, [](int channel, int, int) { return 128 + channel / 2; }, 0);
}

PackedColour StepBoxRow(PackedColour window, int row) {
    if (row < 7) return window;
    // window − row × 0x020202 + 0x0E0E0E, channel by channel
    return PerChannel(window, [](int channel, int, int r) { return channel - 2 * r + 14; }, row);
}

PackedColour FocusedButtonRow(int rowFromBottom, PackedColour step) {
    // Each row brighter by 0x060606 − 3 × step.
    const PackedColour rise = PerChannel(step, [](int channel, int, int) { return 6 - 3 * channel; }, 0);
    return PerChannel(rise, [](int channel, int, int rows) { return channel * rows; }, rowFromBottom);
}

PackedColour RestingButtonRow(int row, PackedColour step) {
    // Rows 0 and 1 stay white; at row 9, a step channel of 2 gives 255 − 2 × 4 = 247.
    return PerChannel(step, [](int channel, int, int halves) { return 255 - channel * halves; }, row / 2);
}

}  // namespace brevant::crashreport
