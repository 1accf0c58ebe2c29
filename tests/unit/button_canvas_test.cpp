// Painting a button in its bottom-up buffer: fills and images land where the top-down
// coordinates say, clipped to the buffer; the countdown marker and its fade.

#include "crashreport/ui/button_canvas.h"

#include <gtest/gtest.h>

#include <vector>

namespace brevant::crashreport {
namespace {

struct Buffer {
    Buffer(int width, int height)
        : bytes(static_cast<std::size_t>(width) * height * 4), picture{width, height, nullptr} {
        picture.bits = bytes.data();
    }
    // The colour at x of the row y from the top, as 0x00BBGGRR.
    PackedColour At(int x, int y) const {
        const std::uint8_t* pixel = &bytes[(static_cast<std::size_t>(picture.height - 1 - y) * picture.width + x) * 4];
        return PackColour(pixel[2], pixel[1], pixel[0]);
    }
    std::vector<std::uint8_t> bytes;
    PixelPicture picture;
};

TEST(ButtonCanvas, FillsAreClippedAndCountFromTheTop) {
    Buffer buffer(4, 3);
    FillArea(buffer.picture, {-2, -1, 4, 2}, 0x112233);  // covers (0..1, 0)
    EXPECT_EQ(buffer.At(0, 0), 0x112233u);
    EXPECT_EQ(buffer.At(1, 0), 0x112233u);
    EXPECT_EQ(buffer.At(2, 0), 0u);
    EXPECT_EQ(buffer.At(0, 1), 0u);
    EXPECT_EQ(buffer.bytes[(2 * 4 + 0) * 4 + 0], 0x11);  // stored: the top row is the last, blue first
    FillArea(buffer.picture, {3, 2, 9, 9}, 0xFFFFFF);
    EXPECT_EQ(buffer.At(3, 2), 0xFFFFFFu);
    EXPECT_EQ(buffer.At(2, 2), 0u);
}

TEST(ButtonCanvas, TheCountdownMarkerFadesIntoTheBackground) {
    Buffer buffer(12, 8);
    FillArea(buffer.picture, {0, 0, 12, 8}, 0xFFFFFF);
    DrawCountdownMarker(buffer.picture, 5, 1, 0x000000, 0xFFFFFF, true);
    for (int y : {0, 1, 6, 7}) EXPECT_EQ(buffer.At(5, y), 0xFFFFFFu) << y;  // 2 x inset free above and below
    EXPECT_EQ(buffer.At(5, 2), 0x000000u);
    EXPECT_EQ(buffer.At(5, 5), 0x000000u);
    EXPECT_EQ(buffer.At(4, 3), 0x3F3F3Fu);  // a quarter of the background
    EXPECT_EQ(buffer.At(6, 3), 0x3F3F3Fu);
    EXPECT_EQ(buffer.At(2, 3), 0xBFBFBFu);
    EXPECT_EQ(buffer.At(8, 3), 0xBFBFBFu);
    EXPECT_EQ(buffer.At(1, 3), 0xFFFFFFu);
    EXPECT_EQ(buffer.At(9, 3), 0xFFFFFFu);

    Buffer plain(12, 8);
    DrawCountdownMarker(plain.picture, 11, 0, 0x808080, 0xFFFFFF, false);
    EXPECT_EQ(plain.At(11, 0), 0x808080u);
    EXPECT_EQ(plain.At(10, 0), 0u);
    DrawCountdownMarker(plain.picture, 0, 0, 0x808080, 0xFFFFFF, true);  // at the edge: clipped
    EXPECT_EQ(plain.At(1, 0), 0x9F9F9Fu);
}

TEST(ButtonCanvas, ImagesAreBlendedFromTheirTopRowAtTheirPlace) {
    // A 2 x 2 image stored bottom-up: its top left pixel opaque red, the rest clear.
    std::vector<std::uint8_t> image(16, 0);
    image[8 + 2] = 255;  // stored row 1 (the top), x 0: red
    image[8 + 3] = 255;  // alpha
    Buffer buffer(4, 4);
    BlendImageAt(buffer.picture, image.data(), 2, 1, 2);
    EXPECT_EQ(buffer.At(1, 2), 0x0000FFu);
    EXPECT_EQ(buffer.At(2, 2), 0u);
    EXPECT_EQ(buffer.At(1, 3), 0u);
    BlendImageAt(buffer.picture, image.data(), 2, -1, 0);  // only the clear column is inside
    EXPECT_EQ(buffer.At(0, 0), 0u);
    BlendImageAt(buffer.picture, image.data(), 2, 3, 3);  // the red pixel is the only one inside
    EXPECT_EQ(buffer.At(3, 3), 0x0000FFu);
}

}  // namespace
}  // namespace brevant::crashreport
