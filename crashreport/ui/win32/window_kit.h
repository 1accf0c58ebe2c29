#pragma once
// What the crash reporter's windows share: their window classes, the box font, the images from
// the settings' module, text measuring in a device context and the trimmed system menu.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crashreport/ui/text_measure.h"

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
// as drawn, wrapped texts as they are (shown without prefixes).
class DcTextMeasure : public TextMeasure {
public:
    explicit DcTextMeasure(HDC dc) : dc_(dc) {}
    int LineWidth(std::u16string_view text) const override;
    PixelSize WrappedSize(std::u16string_view text, int width) const override;

private:
    HDC dc_;
};

}  // namespace brevant::crashreport
