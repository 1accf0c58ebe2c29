/*
 * Integer arithmetic on colours packed as 0x00BBGGRR, channel by channel. Both shifts move every
 * channel by the step in one direction and turn round when two or more channels would leave
 * 0..255; MixColours blends two colours by weight.
 */
#include "crashreport/ui/colour_arithmetic.h"

#include <algorithm>

namespace brevant::crashreport {

namespace {

int Channel(PackedColour colour, int index) {
    // Index 0 is red, 1 green, 2 blue; the top byte is never read, and every result here has it at
    // 0.
    return static_cast<int>(colour >> (8 * index) & 0xFF);
}

// Every channel moved by direction × its step, clamped to 0..255.
PackedColour Moved(PackedColour colour, PackedColour step, int direction) {
    PackedColour result = 0;
    for (int i = 0; i < 3; ++i) {
        const int value = std::clamp(Channel(colour, i) + direction * Channel(step, i), 0, 255);
        result |= static_cast<PackedColour>(value) << (8 * i);
    }
    return result;
}

// How many channels would leave 0..255 when moved by direction × step.
int ChannelsOutOfRange(PackedColour colour, PackedColour step, int direction) {
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        const int value = Channel(colour, i) + direction * Channel(step, i);
        if (value < 0 || value > 255) ++count;
    }
    return count;
}

PackedColour ShiftPreferring(PackedColour colour, PackedColour step, int direction) {
    // E.g. (250, 250, 10) lightened by (20, 20, 20): red and green would pass 255, so it is
    // darkened to (230, 230, 0), with blue clamped at 0.
    return Moved(colour, step, ChannelsOutOfRange(colour, step, direction) >= 2 ? -direction : direction);
}

}  // namespace

PackedColour LighterOrDarker(PackedColour colour, PackedColour step) {
    return ShiftPreferring(colour, step, +1);
}

PackedColour DarkerOrLighter(PackedColour colour, PackedColour step) {
    return ShiftPreferring(colour, step, -1);
}

PackedColour HalfStep(PackedColour step) {
    // The mask drops the bit each channel shifts into the one below: 0x010101 becomes 0x000000,
    // not 0x008080.
    return step >> 1 & 0x7F7F7F;
}

PackedColour MixColours(PackedColour a, PackedColour b, int weight, int total) {
    PackedColour result = 0;
    for (int i = 0; i < 3; ++i) {
        // Division truncates, and total must not be 0; e.g. channels 200 and 40 at weight 1 of 4
        // give (200 + 120) / 4 = 80.
        const int value = (weight * Channel(a, i) + (total - weight) * Channel(b, i)) / total;
        result |= static_cast<PackedColour>(value) << (8 * i);
    }
    return result;
}

}  // namespace brevant::crashreport
