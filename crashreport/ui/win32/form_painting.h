#pragma once
// How a form looks: its background and panel, the heading with the step markers, the frames of
// edits and images, and the owner-drawn main buttons and check boxes.

#include <windows.h>

#include <string>

#include "crashreport/ui/assistant_model.h"

namespace brevant::crashreport {

struct FormFontSet {
    HFONT item = nullptr;     // Tahoma 11
    HFONT button = nullptr;   // Arial 15
    HFONT heading = nullptr;  // bold Arial 15
    HFONT marlett = nullptr;  // the check mark
};

// The client area, the panel down to above the main buttons, the message and the step markers.
void PaintFormBackground(HDC dc, const NVForm& form, PixelSize client, int buttonsTop, const FormFontSet& fonts);

// What an item paints on the form itself: an edit's surround, an image with its frames.
void PaintItemOnForm(HDC dc, const NVItem& item, bool focused);

void DrawMainButton(const DRAWITEMSTRUCT& draw, const NVItem& button, const FormFontSet& fonts);
void DrawCheckBox(const DRAWITEMSTRUCT& draw, const NVItem& check, const FormFontSet& fonts);

}  // namespace brevant::crashreport
