// image_editor FILE: the image editor the shell starts for the "edit" verb of .bmp files, as a
// person uses one: it opens the picture, paints a red square of 100 × 100 pixels into its top
// left corner, and saves it in place as a 24-bit BMP, a little later, so that the file's
// time (kept to two seconds in DOS form) surely changes.

#include <windows.h>

#include <cstdint>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    HBITMAP picture = static_cast<HBITMAP>(
        LoadImageW(nullptr, argv[1], IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!picture) return 1;
    BITMAP facts{};
    GetObjectW(picture, sizeof facts, &facts);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT square{0, 0, 100, 100};
    FillRect(dc, &square, red);
    DeleteObject(red);
    SelectObject(dc, old);

    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), facts.bmWidth, facts.bmHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const std::size_t rowBytes = (static_cast<std::size_t>(facts.bmWidth) * 3 + 3) & ~std::size_t{3};
    std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(facts.bmHeight));
    const int rows = GetDIBits(dc, picture, 0, static_cast<UINT>(facts.bmHeight), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    DeleteObject(picture);
    if (rows != facts.bmHeight) return 1;

    Sleep(2500);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
    info.bmiHeader.biSizeImage = static_cast<DWORD>(pixels.size());
    HANDLE out = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    bool complete = WriteFile(out, &file, sizeof file, &written, nullptr) &&
                    WriteFile(out, &info.bmiHeader, sizeof info.bmiHeader, &written, nullptr) &&
                    WriteFile(out, pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr);
    CloseHandle(out);
    return complete ? 0 : 1;
}
