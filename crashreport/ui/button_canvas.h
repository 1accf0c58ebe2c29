#pragma once
// Painting an exception box button in its off-screen buffer: the pixel work that needs no
// system call (fills, the countdown marker, the images); frames and captions are the system's.

#include <cstdint>

#include "crashreport/delivery/pixel_picture.h"
#include "crashreport/ui/colour_arithmetic.h"
#include "crashreport/ui/pixel_geometry.h"

namespace brevant::crashreport {

// The part of the rectangle inside the picture, filled with the colour (y counts from the top).
void FillArea(const PixelPicture& picture, const PixelRect& area, PackedColour colour);

// The countdown marker at x: a line in the marker colour from 2 × inset to the height less
// 2 × inset, and where the display has the colours for it, three lines on each side fading into
// the background.
void DrawCountdownMarker(const PixelPicture& picture, int x, int inset, PackedColour marker, PackedColour background,
                         bool deepColour);

// A square image (bottom-up rows with alpha, as the resources hold them) blended over the
// picture with its top left corner at (left, top); what lies outside is left out.
void BlendImageAt(const PixelPicture& picture, const std::uint8_t* image, int side, int left, int top);

}  // namespace brevant::crashreport
