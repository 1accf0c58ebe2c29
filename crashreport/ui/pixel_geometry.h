#pragma once
// Sizes and rectangles in pixels, as the crash reporter's windows lay out their parts.

#include <ostream>

namespace brevant::crashreport {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
};

inline void PrintTo(const PixelRect& r, std::ostream* out) {
    *out << "{" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << "}";
}

}  // namespace brevant::crashreport
