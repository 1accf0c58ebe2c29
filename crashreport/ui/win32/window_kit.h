#pragma once
// What the crash reporter's windows share: their window classes, the box font, the images from
// the settings' module, text measuring in a device context and the trimmed system menu.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/win32/system_functions.h"

#include "crashreport/ui/text_measure.h"
#include "crashreport/ui/text_wrapping.h"

namespace brevant::crashreport {

// Registers the class once per process: arrow cursor, button-face background, one device
// context for the class and its parent's clipping.
void RegisterReporterWindowClass(const wchar_t* className, WNDPROC procedure);

// The object behind a window: it arrives as the creation parameter of WM_NCCREATE and rides on
// the window as the property until WM_NCDESTROY; null before and from then on. At WM_NCDESTROY a
// message is posted to the thread: a modal loop waiting in GetMessage must see its window gone
// also when a message sent from another thread destroyed it.
void* WindowObject(HWND window, UINT message, LPARAM lParam, const wchar_t* property);

// The message handled; an exception thrown meanwhile is reported as one of its own once the
// exception being shown is handled, and the window stays.
LRESULT HandleReportingExceptions(const std::function<LRESULT()>& handle);

// The window procedure of a class whose windows belong to objects of Owner, which gives the
// property's name (kWindowProperty), learns its window (Attach at WM_NCCREATE, Detach at
// WM_NCDESTROY) and handles the rest (Handle).
template <typename Owner>
LRESULT CALLBACK ObjectWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* owner = static_cast<Owner*>(WindowObject(window, message, lParam, Owner::kWindowProperty));
    if (owner && message == WM_NCCREATE) owner->Attach(window);
    if (owner && message == WM_NCDESTROY) owner->Detach(window);
    if (!owner || message == WM_NCDESTROY) return Gui().DefWindowProcW(window, message, wParam, lParam);
    return HandleReportingExceptions([&] { return owner->Handle(message, wParam, lParam); });
}

// Serves the thread's messages until the window is gone. filter sees each message first: true
// when it took care of it (it may also change it); then the dialog keys unless noDialogKeys says
// the message is not for them. A WM_QUIT met on the way is posted again for the program's loop.
void RunModalLoop(HWND window, const std::function<bool(MSG&)>& filter,
                  const std::function<bool(const MSG&)>& noDialogKeys = {});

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
