#pragma once
// Colours as the crash reporter's windows compute them: packed as 0x00BBGGRR (a COLORREF),
// shifted channel by channel for raised and pressed looks, and mixed for fades.

#include <cstdint>

namespace brevant::crashreport {

using PackedColour = std::uint32_t;

inline constexpr PackedColour PackColour(int red, int green, int blue) {
    return static_cast<PackedColour>(red) | static_cast<PackedColour>(green) << 8 |
           static_cast<PackedColour>(blue) << 16;
}

// Each channel made lighter by the step's channel (at most 255); when two or more channels
// would pass 255 the colour is too light for that and is made darker instead (at least 0).
PackedColour LighterOrDarker(PackedColour colour, PackedColour step);

// Each channel made darker by the step's channel; when two or more would fall below 0, lighter.
PackedColour DarkerOrLighter(PackedColour colour, PackedColour step);

// Half of each channel of a step.
PackedColour HalfStep(PackedColour step);

// (weight × a + (total − weight) × b) / total, channel by channel.
PackedColour MixColours(PackedColour a, PackedColour b, int weight, int total);

}  // namespace brevant::crashreport
