#pragma once
// The colours a form paints with, worked out from the system's colours: the background and its
// panel, the pale frames, the current step's box and the main buttons' gradients.

#include "crashreport/ui/colour_arithmetic.h"

namespace brevant::crashreport {

// Each main button's own tint: its frame when focused, and the step its gradient moves by.
struct MainButtonTint {
    PackedColour accent;
    PackedColour step;
};
inline constexpr MainButtonTint kContinueTint{0x80A080, 0x020102};
inline constexpr MainButtonTint kSkipTint{0xA08080, 0x010202};
inline constexpr MainButtonTint kCancelTint{0x8080A0, 0x020201};

// The client area around the panel: the face a little lighter.
PackedColour FormBackground(PackedColour face);
// The panel's frame: the face a little darker.
PackedColour PanelFrame(PackedColour face);
// Frames of edits without focus, check boxes and clickable images: half way to a middle gray.
PackedColour PaleFrame(PackedColour face);
// Row r of the current step's 20-pixel box, below the 7 rows of the window colour.
PackedColour StepBoxRow(PackedColour window, int row);
// A focused button rises from black at its bottom row; rowFromBottom counts from 0.
PackedColour FocusedButtonRow(int rowFromBottom, PackedColour step);
// Any other button fades from white at its top, darker by the step every second row.
PackedColour RestingButtonRow(int row, PackedColour step);

}  // namespace brevant::crashreport
