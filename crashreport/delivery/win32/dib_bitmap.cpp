/*
 * Creates a TINVBitmap in four steps: it fills the header, makes a memory DC, creates the DIB
 * section and selects it into the DC, and the destructor undoes these in reverse order. Picture
 * exposes the pixels in place to the BMP and PNG encoders and to the zoom. Every method that reads
 * pixels calls GdiFlush first. WriteWholeFile is shared by both save methods.
 */
#include "crashreport/delivery/win32/dib_bitmap.h"

#include "base/win32/system_functions.h"
#include "crashreport/delivery/bmp_bytes.h"
#include "crashreport/delivery/png_encoder.h"
#include "crashreport/delivery/zoom.h"

namespace brevant::crashreport {

RefPtr<TINVBitmap> TINVBitmap::Create(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return nullptr;
    RefPtr<TINVBitmap> bitmap(new TINVBitmap);
    TINVBitmap& b = *bitmap;
    b.FBIH.biSize = sizeof(BITMAPINFOHEADER);
    b.FBIH.biWidth = width;
    // A positive height makes a bottom-up DIB.
    b.FBIH.biHeight = height;
    b.FBIH.biPlanes = 1;
    b.FBIH.biBitCount = 32;
    b.FBIH.biCompression = BI_RGB;
    // Four bytes per pixel: 100 x 50 gives 20000 bytes.
    b.FBIH.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
    b.FDC = Gui().CreateCompatibleDC(nullptr);
    // An early null return drops the only reference, so the destructor frees whatever was already
    // made.
    if (!b.FDC) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader = b.FBIH;
    b.FBmpH = Gui().CreateDIBSection(b.FDC, &info, DIB_RGB_COLORS, &b.FBits, nullptr, 0);
    if (!b.FBmpH || !b.FBits) return nullptr;
    // The previous bitmap is remembered so the destructor can restore it before deleting the DC.
    b.FOldBmpH = Gui().SelectObject(b.FDC, b.FBmpH);
    return bitmap;
}

TINVBitmap::~TINVBitmap() {
    // The DIB is deselected first, because a bitmap still selected into a DC cannot be deleted.
    if (FDC && FOldBmpH) Gui().SelectObject(FDC, FOldBmpH);
    if (FDC) Gui().DeleteDC(FDC);
    if (FBmpH) Gui().DeleteObject(FBmpH);
}

bool TINVBitmap::Draw(void* dc, std::int32_t x, std::int32_t y) {
    return Gui().BitBlt(static_cast<HDC>(dc), x, y, GetWidth(), GetHeight(), FDC, 0, 0, SRCCOPY) != FALSE;
}

std::string TINVBitmap::AsBmpStr() {
    Gui().GdiFlush();  // GDI may still be drawing into the pixels
    return AsBmpBytes(Picture());
}

std::string TINVBitmap::AsPngStr(TPngFormat format) {
    Gui().GdiFlush();
    return AsPngBytes(Picture(), format);
}

bool TINVBitmap::SaveBmp(const std::u16string& bmpFile) {
    return WriteWholeFile(bmpFile, AsBmpStr());
}

bool TINVBitmap::SavePng(const std::u16string& pngFile, TPngFormat format) {
    const std::string png = AsPngStr(format);
    // An empty PNG counts as failure, and no file is created.
    return !png.empty() && WriteWholeFile(pngFile, png);
}

INVBitmap* TINVBitmap::Zoom(std::int32_t width, std::int32_t height) {
    // ZoomTargetSize decides the real size; if that size is not positive, Create gives null and so
    // does Zoom.
    const PictureSize size = ZoomTargetSize(GetWidth(), GetHeight(), width, height);
    RefPtr<TINVBitmap> zoomed = Create(size.width, size.height);
    if (!zoomed) return nullptr;
    Gui().GdiFlush();
    ZoomMitchell(Picture(), zoomed->Picture());
    // Detach hands the caller the one reference, which the caller must release.
    return zoomed.Detach();
}

bool WriteWholeFile(const std::u16string& path, const std::string& bytes) {
    const auto* name = reinterpret_cast<const wchar_t*>(path.c_str());
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool complete =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    // A partly written file is deleted, so no truncated file is left behind.
    if (!complete) DeleteFileW(name);
    return complete;
}

}  // namespace brevant::crashreport
