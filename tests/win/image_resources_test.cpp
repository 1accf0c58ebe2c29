// The images the build draws and embeds: found by their names, of the exact sizes the box and
// the progress window accept, and real pictures with soft edges.

#include "crashreport/api/image_resources.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "crashreport/ui/image_blending.h"

namespace brevant::crashreport {
namespace {

struct ImageResource {
    BITMAPINFOHEADER header{};
    std::vector<std::uint8_t> pixels;  // blue, green, red, alpha; rows bottom-up
    std::size_t size = 0;
};

ImageResource LoadImageResource(std::u16string_view name) {
    ImageResource image;
    const std::u16string resourceName = ImageResourceName(name);
    HRSRC found = FindResourceW(nullptr, reinterpret_cast<const wchar_t*>(resourceName.c_str()), MAKEINTRESOURCEW(2));
    if (!found) return image;
    image.size = SizeofResource(nullptr, found);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, found)));
    if (!bytes || image.size < sizeof(image.header)) return image;
    std::memcpy(&image.header, bytes, sizeof(image.header));
    image.pixels.assign(bytes + sizeof(image.header), bytes + image.size);
    return image;
}

void ExpectImage(std::u16string_view name, int side) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    const ImageResource image = LoadImageResource(name);
    ASSERT_NE(image.size, 0u) << "no resource";
    EXPECT_EQ(SquareImageSide(image.size, side), side);
    EXPECT_EQ(image.header.biSize, 40u);
    EXPECT_EQ(image.header.biWidth, side);
    EXPECT_EQ(image.header.biHeight, side);  // rows bottom-up
    EXPECT_EQ(image.header.biBitCount, 32);
    EXPECT_EQ(image.header.biCompression, static_cast<DWORD>(BI_RGB));
    // A drawing leaves the corners clear, covers its middle and smooths its edges.
    int clear = 0, opaque = 0, soft = 0;
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
        const std::uint8_t alpha = image.pixels[i];
        clear += alpha == 0;
        opaque += alpha == 255;
        soft += alpha > 0 && alpha < 255;
    }
    EXPECT_EQ(image.pixels[3], 0) << "bottom left corner";
    EXPECT_GT(opaque, side * side / 8);
    EXPECT_GT(clear, side / 2);
    EXPECT_GE(soft, 4);
}

TEST(ImageResources, EveryImageIsEmbeddedAtItsSize) {
    for (int index = 0; index < static_cast<int>(kBoxImageNames.size()); ++index)
        ExpectImage(kBoxImageNames[index], index == kBoxIconImage ? kIconImageSide : kButtonImageSide);
    ExpectImage(kSendProgressImageName, kIconImageSide);
}

}  // namespace
}  // namespace brevant::crashreport
