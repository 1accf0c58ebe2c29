/*
 * Paints into a picture of 4 bytes per pixel whose rows are stored bottom-up, while every routine
 * takes y from the top and clips to the picture. DrawCountdownMarker is built from one-pixel
 * FillArea columns, and BlendImageAt hands each clipped image row to BlendImageOver.
 */
#include "crashreport/ui/button_canvas.h"

#include <algorithm>

#include "crashreport/ui/image_blending.h"

namespace brevant::crashreport {

namespace {

// The pixel at x of the row y from the top.
std::uint8_t* PixelAt(const PixelPicture& picture, int x, int y) {
    // Row y from the top is stored row height − 1 − y.
    return StoredRow(picture, picture.height - 1 - y) + static_cast<std::size_t>(x) * 4;
}

void SetPixel(std::uint8_t* pixel, PackedColour colour) {
    // Bytes go blue, green, red in memory, the reverse of 0x00BBGGRR; the fourth byte is left as
    // it was.
    pixel[0] = static_cast<std::uint8_t>(colour >> 16);  // blue
    pixel[1] = static_cast<std::uint8_t>(colour >> 8);
    pixel[2] = static_cast<std::uint8_t>(colour);  // red
}

void VerticalLine(const PixelPicture& picture, int x, int top, int bottom, PackedColour colour) {
    FillArea(picture, PixelRect{x, top, 1, bottom - top}, colour);
}

}  // namespace

void FillArea(const PixelPicture& picture, const PixelRect& area, PackedColour colour) {
    // Clipping keeps writes inside the picture; an area wholly outside gives left ≥ right or top ≥
    // bottom and paints nothing.
    const int left = std::max(area.left, 0), right = std::min(area.Right(), picture.width);
    const int top = std::max(area.top, 0), bottom = std::min(area.Bottom(), picture.height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) SetPixel(PixelAt(picture, x, y), colour);
}

void DrawCountdownMarker(const PixelPicture& picture, int x, int inset, PackedColour marker, PackedColour background,
                         bool deepColour) {
    // E.g. inset 2 on a picture 30 high: rows 4 to 25, as the bottom is exclusive.
    const int top = 2 * inset, bottom = picture.height - 2 * inset;
    VerticalLine(picture, x, top, bottom, marker);
    if (!deepColour) return;
    // Step 0 redraws the centre at weight 4/4; steps 1 to 3 give 3/4, 2/4 and 1/4 of the marker on
    // each side, seven lines in all.
    for (int i = 0; i <= 3; ++i) {
        const PackedColour faded = MixColours(marker, background, 4 - i, 4);
        VerticalLine(picture, x + i, top, bottom, faded);
        VerticalLine(picture, x - i, top, bottom, faded);
    }
}

void BlendImageAt(const PixelPicture& picture, const std::uint8_t* image, int side, int left, int top) {
    for (int row = 0; row < side; ++row) {
        const int y = top + row;
        if (y < 0 || y >= picture.height) continue;
        // E.g. side 16 at left −3: image columns 3 to 15 land at x 0 to 12.
        const int from = std::max(0, -left), to = std::min(side, picture.width - left);
        if (from >= to) continue;
        // The image's rows are stored bottom-up as well: its row from the top is side - 1 - row.
        const std::uint8_t* source = image + (static_cast<std::size_t>(side - 1 - row) * side + from) * 4;
        BlendImageOver(source, PixelAt(picture, left + from, y), static_cast<std::size_t>(to - from));
    }
}

}  // namespace brevant::crashreport
