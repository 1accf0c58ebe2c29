#pragma once
// What the crash reporter's windows share: their window classes, the box font, the images from
// the settings' module, text measuring in a device context and the trimmed system menu.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crashreport/ui/text_measure.h"
#include "crashreport/ui/text_wrapping.h"

namespace brevant::crashreport {

// Registers the class once per process: arrow cursor, button-face background, one device
// context for the class and its parent's clipping.
void RegisterReporterWindowClass(const wchar_t* className, WNDPROC procedure);

// "Tahoma" at the given height, else "MS Sans Serif" one pixel taller.
HFONT CreateBoxFont(int height);
HFONT CreateFontOf(const wchar_t* face, int height, int weight = FW_NORMAL);

// The pixels of a side × side image resource (bottom-up, alpha in the fourth byte) of the
// module; none when it is missing or of another size.
std::vector<std::uint8_t> LoadImagePixels(HMODULE module, const std::u16string& resourceName, int side);

// The image blended over the button face, at the area's top left corner.
void DrawImageOnFace(HDC dc, const RECT& area, const std::vector<std::uint8_t>& pixels, int side);

// A window that can neither be resized nor minimized or maximized has no such commands.
void RemoveSizingCommands(HWND window);

// Measures in the device context's selected font: one-line captions with their "&" prefixes
// as drawn, plain texts as they are (tabs expanded, as text controls show them).
class DcTextMeasure : public TextMeasure {
public:
    explicit DcTextMeasure(HDC dc) : dc_(dc) {}
    int LineWidth(std::u16string_view text) const override;
    int TextWidth(std::u16string_view text) const override;
    int DrawnWidth(std::u16string_view text) const override;
    int LineHeight() const override;

private:
    HDC dc_;
};

// The text wrapped at the width in the font, measured on a memory device context.
WrappedText WrapInFont(HFONT font, std::u16string_view text, int width);

}  // namespace brevant::crashreport
