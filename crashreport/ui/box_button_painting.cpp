/*
 * Integer layout for the exception box buttons: the caption's position, the countdown marker's
 * position and the test for the end of the countdown.
 */
#include "crashreport/ui/box_button_painting.h"

namespace brevant::crashreport {

int ButtonCaptionX(int buttonWidth, int captionWidth) {
    // E.g. button 100 wide, caption 40: (100 − 40 − 35) / 2 + 27 = 12 + 27 = 39.
    return (buttonWidth - captionWidth - 35) / 2 + 27;
}

int CountdownMarkerX(std::uint32_t elapsedMs, int buttonWidth, int delaySeconds, bool classicLook) {
    // 64-bit: a long countdown over a wide button passes 2^31 in the product.
    const std::int64_t span = static_cast<std::int64_t>(delaySeconds) * 1000;
    // Adding half the span rounds to the nearest pixel: 5 s over width 100, after 2500 ms, gives
    // (250000 + 2500) / 5000 = 50; the classic marker runs from 5 to width − 6, which
    // CountdownRanOut takes as its limit.
    const std::int64_t rounding = static_cast<std::int64_t>(delaySeconds) * 500;
    if (classicLook)
        return static_cast<int>((elapsedMs * static_cast<std::int64_t>(buttonWidth - 11) + rounding) / span) + 5;
    return static_cast<int>((elapsedMs * static_cast<std::int64_t>(buttonWidth) + rounding) / span);
}

bool CountdownRanOut(int markerX, int buttonWidth, bool classicLook) {
    return classicLook ? markerX > buttonWidth - 6 : markerX > buttonWidth;
}

}  // namespace brevant::crashreport
