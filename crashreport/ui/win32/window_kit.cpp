#include "crashreport/ui/win32/window_kit.h"

#include "base/win32/system_functions.h"
#include "base/win32/wide_text.h"
#include "crashreport/ui/image_blending.h"

namespace brevant::crashreport {

void RegisterReporterWindowClass(const wchar_t* className, WNDPROC procedure) {
    WNDCLASSW existing;
    if (Gui().GetClassInfoW(GetModuleHandleW(nullptr), className, &existing)) return;
    WNDCLASSW windowClass{};
    windowClass.style = CS_CLASSDC | CS_PARENTDC;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = Gui().LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = className;
    Gui().RegisterClassW(&windowClass);
}

HFONT CreateFontOf(const wchar_t* face, int height, int weight) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    return Gui().CreateFontIndirectW(&font);
}

HFONT CreateBoxFont(int height) {
    if (HFONT tahoma = CreateFontOf(L"Tahoma", height)) return tahoma;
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
    return std::vector<std::uint8_t>(bytes + 40, bytes + size);
}

void DrawImageOnFace(HDC dc, const RECT& area, const std::vector<std::uint8_t>& pixels, int side) {
    if (pixels.empty()) return;
    const COLORREF face = Gui().GetSysColor(COLOR_BTNFACE);
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(side) * side * 4);
    for (std::size_t i = 0; i < canvas.size(); i += 4) {
        canvas[i] = GetBValue(face);
        canvas[i + 1] = GetGValue(face);
        canvas[i + 2] = GetRValue(face);
    }
    BlendImageOver(pixels.data(), canvas.data(), canvas.size() / 4);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), side, side, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    Gui().StretchDIBits(dc, area.left, area.top, side, side, 0, 0, side, side, canvas.data(), &info, DIB_RGB_COLORS,
                        SRCCOPY);
}

void RemoveSizingCommands(HWND window) {
    if (HMENU menu = Gui().GetSystemMenu(window, FALSE)) {
        for (UINT command : {SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_SIZE})
            Gui().DeleteMenu(menu, command, MF_BYCOMMAND);
    }
}

int DcTextMeasure::LineWidth(std::u16string_view text) const {
    RECT r{0, 0, 0, 0};
    Gui().DrawTextW(dc_, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), &r,
                    DT_CALCRECT | DT_SINGLELINE);
    return static_cast<int>(r.right - r.left);
}

PixelSize DcTextMeasure::WrappedSize(std::u16string_view text, int width) const {
    RECT r{0, 0, width, 0};
    Gui().DrawTextW(dc_, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), &r,
                    DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return {static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top)};
}

}  // namespace brevant::crashreport
