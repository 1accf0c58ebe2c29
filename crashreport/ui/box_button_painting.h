#pragma once
// The arithmetic of painting an exception box button: where its caption goes, where the
// countdown marker stands, and when the countdown has run out.

#include <cstdint>

namespace brevant::crashreport {

// The caption's left edge in a button: centred in the room right of the 16-pixel image.
int ButtonCaptionX(int buttonWidth, int captionWidth);

// The countdown marker's x after elapsedMs of a countdown of delaySeconds over a button whose
// client area is buttonWidth wide: it crosses the whole button (flat look) or the part inside
// the frame (classic look). delaySeconds must not be 0 (there is no countdown then).
int CountdownMarkerX(std::uint32_t elapsedMs, int buttonWidth, int delaySeconds, bool classicLook);

// Whether the marker has passed the button's end: the button then presses itself.
bool CountdownRanOut(int markerX, int buttonWidth, bool classicLook);

}  // namespace brevant::crashreport
