/*
 * Shared Win32 helpers for the reporter's windows: class registration, linking a window to its
 * object through a property, exception-guarded handlers, a modal loop, fonts, icon loading and
 * painting, system menu trimming, and text measurement. The DcTextMeasure methods measure in
 * whatever font is selected into their DC. WrapInFont selects a font into a memory DC and hands a
 * DcTextMeasure built on it to WrapText.
 */
#include "crashreport/ui/win32/window_kit.h"

#include <algorithm>
#include <cstdint>

#include "base/win32/system_functions.h"
#include "base/win32/wide_text.h"
#include "crashreport/core/win32/caught_exception.h"
#include "crashreport/ui/image_blending.h"

namespace brevant::crashreport {

void RegisterReporterWindowClass(const wchar_t* className, WNDPROC procedure) {
    WNDCLASSW existing;
    // A class already registered in this module is left as it is, so repeated Show calls register
    // it only once.
    if (Gui().GetClassInfoW(GetModuleHandleW(nullptr), className, &existing)) return;
    WNDCLASSW windowClass{};
    windowClass.style = CS_CLASSDC | CS_PARENTDC;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = Gui().LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    // A brush value of a system colour index plus one tells Windows to fill the background with
    // that system colour.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = className;
    Gui().RegisterClassW(&windowClass);
}

void* WindowObject(HWND window, UINT message, LPARAM lParam, const wchar_t* property) {
    // The object passed as the creation parameter is stored on WM_NCCREATE. Messages that come
    // before it, such as WM_GETMINMAXINFO, get null.
    if (message == WM_NCCREATE) {
        void* object = reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams;
        Gui().SetPropW(window, property, static_cast<HANDLE>(object));
        return object;
    }
    void* object = Gui().GetPropW(window, property);
    if (message == WM_NCDESTROY) {
        Gui().RemovePropW(window, property);
        // The thread is woken with WM_NULL, so that a RunModalLoop blocked in GetMessage rechecks
        // IsWindow and ends.
        Gui().PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
    }
    return object;
}

// An exception must not leave a window procedure; it is reported instead, and 0 is returned as the
// message result.
LRESULT HandleReportingExceptions(const std::function<LRESULT()>& handle) {
    try {
        return handle();
    } catch (...) {
        ReportCaughtException();
        return 0;
    }
}

// Runs until the window is destroyed. A filter returning true swallows the message. When
// noDialogKeys returns true, the message skips IsDialogMessage's keyboard handling and is
// dispatched directly.
void RunModalLoop(HWND window, const std::function<bool(MSG&)>& filter,
                  const std::function<bool(const MSG&)>& noDialogKeys) {
    MSG message;
    while (window && Gui().IsWindow(window)) {
        const BOOL got = Gui().GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT is posted again with its exit code, so an outer message loop also sees it
            // and ends.
            Gui().PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (got == -1) break;
        if (filter(message)) continue;
        if ((noDialogKeys && noDialogKeys(message)) || !Gui().IsDialogMessageW(window, &message)) {
            Gui().TranslateMessage(&message);
            Gui().DispatchMessageW(&message);
        }
    }
}

HFONT CreateFontOf(const wchar_t* face, int height, int weight) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    // Copies at most LF_FACESIZE characters, terminator included.
    lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    return Gui().CreateFontIndirectW(&font);
}

HFONT CreateBoxFont(int height) {
    if (HFONT tahoma = CreateFontOf(L"Tahoma", height)) return tahoma;
    // The fallback font is one unit larger in magnitude whatever the sign: a height of -11 becomes
    // -12, and 11 becomes 12.
    return CreateFontOf(L"MS Sans Serif", height < 0 ? height - 1 : height + 1);
}

std::vector<std::uint8_t> LoadImagePixels(HMODULE module, const std::u16string& resourceName, int side) {
    if (resourceName.empty()) return {};
    HRSRC found = FindResourceW(module, Wide(resourceName), MAKEINTRESOURCEW(2) /* RT_BITMAP */);
    if (!found) return {};
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const auto* bytes = loaded ? static_cast<const std::uint8_t*>(LockResource(loaded)) : nullptr;
    if (!bytes || SquareImageSide(size, side) == 0) return {};
    // The first 40 bytes are the BITMAPINFOHEADER; only the pixel data after it is kept.
    return std::vector<std::uint8_t>(bytes + 40, bytes + size);
}

void DrawImageOnFace(HDC dc, const RECT& area, const std::vector<std::uint8_t>& pixels, int side) {
    if (pixels.empty()) return;
    const COLORREF face = Gui().GetSysColor(COLOR_BTNFACE);
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(side) * side * 4);
    // Every pixel starts as the button face colour in blue, green, red order, so the image blends
    // onto the background it will sit on.
    for (std::size_t i = 0; i < canvas.size(); i += 4) {
        canvas[i] = GetBValue(face);
        canvas[i + 1] = GetGValue(face);
        canvas[i + 2] = GetRValue(face);
    }
    BlendImageOver(pixels.data(), canvas.data(), canvas.size() / 4);
    BITMAPINFO info{};
    // A positive height makes a bottom-up DIB. The image is drawn unscaled, side by side pixels,
    // at the area's top-left corner.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), side, side, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    Gui().StretchDIBits(dc, area.left, area.top, side, side, 0, 0, side, side, canvas.data(), &info, DIB_RGB_COLORS,
                        SRCCOPY);
}

void RemoveSizingCommands(HWND window) {
    if (HMENU menu = Gui().GetSystemMenu(window, FALSE)) {
        // With these commands gone from the system menu, the window cannot be minimised,
        // maximised, restored or resized from it.
        for (UINT command : {SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_SIZE})
            Gui().DeleteMenu(menu, command, MF_BYCOMMAND);
    }
}

namespace {

// Plain text as a static control shows it.
constexpr UINT kAsTextControlsDraw = DT_NOPREFIX | DT_EXPANDTABS;
// Lines wider than a screen are not drawn to find their end.
constexpr int kWidestInkTest = 8192;

RECT SingleLineRect(HDC dc, std::u16string_view text, UINT flags) {
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only grows the empty rectangle to the text's extent and draws nothing.
    Gui().DrawTextW(dc, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), &r,
                    DT_CALCRECT | DT_SINGLELINE | flags);
    return r;
}

}  // namespace

int DcTextMeasure::LineWidth(std::u16string_view text) const {
    // No flags: unlike TextWidth, ampersands count as prefixes and tabs are not expanded.
    const RECT r = SingleLineRect(dc_, text, 0);
    return static_cast<int>(r.right - r.left);
}

int DcTextMeasure::TextWidth(std::u16string_view text) const {
    const RECT r = SingleLineRect(dc_, text, kAsTextControlsDraw);
    return static_cast<int>(r.right - r.left);
}

int DcTextMeasure::DrawnWidth(std::u16string_view text) const {
    // Overhanging glyphs, such as italics, can ink beyond the measured width. For a measured width
    // of 80, the canvas is 80 + 10 + 16 = 106 pixels wide, and the result is the larger of 80 and
    // the last inked column.
    const int measured = TextWidth(text);
    if (measured <= 0 || measured > kWidestInkTest) return measured;
    // Drawn on a white canvas with room to spare; the last column with ink ends the text.
    const int width = measured + measured / 8 + 16, height = LineHeight();
    BITMAPINFO info{};
    // A negative height makes the DIB top-down, so row y starts at pixels[y * width].
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC canvas = Gui().CreateCompatibleDC(dc_);
    HBITMAP bitmap = canvas ? Gui().CreateDIBSection(canvas, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    int inkEnd = 0;
    if (bitmap) {
        HGDIOBJ oldBitmap = Gui().SelectObject(canvas, bitmap);
        HGDIOBJ oldFont = Gui().SelectObject(canvas, Gui().GetCurrentObject(dc_, OBJ_FONT));
        auto* pixels = static_cast<std::uint32_t*>(bits);
        std::fill(pixels, pixels + static_cast<std::size_t>(width) * height, 0xFFFFFFFFu);
        Gui().SetTextColor(canvas, 0);
        Gui().SetBkMode(canvas, TRANSPARENT);
        RECT area{0, 0, width, height};
        Gui().DrawTextW(canvas, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), &area,
                        DT_SINGLELINE | DT_NOCLIP | kAsTextControlsDraw);
        // GDI may batch drawing calls, so it is flushed before the bits are read directly.
        Gui().GdiFlush();
        for (int x = width - 1; x >= 0 && inkEnd == 0; --x)
            for (int y = 0; y < height; ++y)
                if ((pixels[static_cast<std::size_t>(y) * width + x] & 0xFF) < 0x80) {
                    inkEnd = x + 1;
                    break;
                }
        Gui().SelectObject(canvas, oldFont);
        Gui().SelectObject(canvas, oldBitmap);
        Gui().DeleteObject(bitmap);
    }
    if (canvas) Gui().DeleteDC(canvas);
    return std::max(measured, inkEnd);
}

int DcTextMeasure::LineHeight() const {
    // "Ag" spans both an ascender and a descender, giving the full line height of the font.
    const RECT r = SingleLineRect(dc_, u"Ag", DT_NOPREFIX);
    return static_cast<int>(r.bottom - r.top);
}

WrappedText WrapInFont(HFONT font, std::u16string_view text, int width) {
    // The memory DC exists only while WrapText runs. The old font is selected back before the DC
    // is deleted, so the caller's font stays intact.
    HDC dc = Gui().CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = Gui().SelectObject(dc, font);
    WrappedText wrapped = WrapText(text, width, DcTextMeasure(dc));
    Gui().SelectObject(dc, oldFont);
    Gui().DeleteDC(dc);
    return wrapped;
}

}  // namespace brevant::crashreport
