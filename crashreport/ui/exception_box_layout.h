#pragma once
// Where the exception box puts its parts: the button widths, how the buttons are grouped into
// rows, the message, the icon, the details area and the client size. Computed from the shown
// buttons' captions and the message, measured in the box's font; the Win32 side only creates
// the windows at these places.

#include <array>
#include <optional>
#include <string>

#include "crashreport/ui/pixel_geometry.h"
#include "crashreport/ui/text_measure.h"

namespace brevant::crashreport {

// The box's buttons; the same numbers index the button images and the FocusedBtn setting.
enum BoxButton : int {
    bSendBugReport = 0,
    bSaveBugReport = 1,
    bPrintBugReport = 2,
    bShowBugReport = 3,
    bContinueApplication = 4,
    bRestartApplication = 5,
    bCloseApplication = 6,
};
inline constexpr int kBoxButtonCount = 7;

template <typename T>
using PerBoxButton = std::array<T, kBoxButtonCount>;

// The narrowest wrapping area the box gives its message, and the height the details area adds.
inline constexpr int kBoxNarrowestWrapWidth = 664;
inline constexpr int kBoxDetailsHeight = 491;
inline constexpr int kBoxIconSide = 32;

struct BoxLayoutInput {
    bool simpleBox = false;
    // A full box that shows the report at once: sizeable, with the details area.
    bool withDetails = false;
    bool uglyButtons = false;
    bool withIcon = false;  // the "big" image exists
    PerBoxButton<bool> shown{};
    PerBoxButton<std::u16string> captions;
    std::u16string message;  // the body text, broken and expanded already
    PixelSize screen;
    int captionHeight = 0;  // SM_CYCAPTION
};

struct BoxLayout {
    int buttonHeight = 0;
    PerBoxButton<int> widths{};  // a shown button's slot; its window is 4 pixels narrower
    int rightGroupWidth = 0;     // the widest of continue, restart and close
    int paintBufferWidth = 0;    // the off-screen buffer that one button is painted in
    bool stacked = false;
    int rows = 0;
    PerBoxButton<std::optional<PixelRect>> buttons;  // the windows of the shown buttons
    std::optional<PixelRect> icon;
    PixelRect message;
    std::u16string messageText;  // the message broken into the lines it is shown in
    std::optional<PixelRect> details;  // the tab control, when the report is shown
    PixelSize client;
};

// The exception message with a line break after each sentence that ends inside it: a ". "
// whose period stands at position 20 or later and at least ten characters before the end
// (1-based) becomes ".\r\n".
std::u16string BreakMessageIntoSentences(std::u16string message);

BoxLayout LayOutExceptionBox(const BoxLayoutInput& input, const TextMeasure& measure);

// The details area's list got less height than its rows need but more than half of it: the
// box, the tab control and the list grow by the missing height (else by nothing).
int ListGrowth(int neededHeight, int givenHeight);

}  // namespace brevant::crashreport
