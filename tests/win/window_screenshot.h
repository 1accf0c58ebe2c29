#pragma once
// A window as it stands on the screen, written as a PNG file: the tests' and the demo's
// pictures of the exception box.

#include <windows.h>

#include <cstdint>
#include <string>

#include "crashreport/delivery/png_encoder.h"

namespace brevant {

// False when the picture could not be taken or written.
inline bool SaveWindowScreenshot(HWND window, const std::wstring& path) {
    RECT r;
    if (!GetWindowRect(window, &r)) return false;
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::string png;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
        GdiFlush();
        png = crashreport::ColourPngBytes({width, height, static_cast<std::uint8_t*>(bits)});
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (png.empty()) return false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool complete = WriteFile(file, png.data(), static_cast<DWORD>(png.size()), &written, nullptr) &&
                          written == png.size();
    CloseHandle(file);
    return complete;
}

}  // namespace brevant
