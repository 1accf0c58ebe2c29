#pragma once
// A small square canvas that fills shapes given as signed distance functions, smoothing their
// edges by sampling each pixel on a grid, and composites them in painting order. The crash
// reporter's button and box images are drawn on it at build time.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brevant::image_painter {

struct Point {
    double x = 0, y = 0;
};

// Negative inside the shape, positive outside, in pixels (y grows downward).
using Shape = std::function<double(Point)>;

struct Colour {
    double red = 0, green = 0, blue = 0, alpha = 1;  // 0..1, not premultiplied
};

Colour Rgb(std::uint32_t rrggbb, double alpha = 1);

// The colour of a shape at a point: solid, or a blend from top to bottom.
using Paint = std::function<Colour(Point)>;
Paint Solid(Colour colour);
Paint VerticalGradient(Colour top, Colour bottom, double fromY, double toY);

namespace shapes {
Shape Circle(Point centre, double radius);
Shape Ellipse(Point centre, double radiusX, double radiusY);
Shape RoundedRect(Point topLeft, Point bottomRight, double radius);
// A stroke of the given width from a to b with round ends.
Shape Line(Point a, Point b, double width);
Shape Polygon(std::vector<Point> corners);
// A ring of the given width along the circle, between two angles (degrees, clockwise from
// 3 o'clock, since y grows downward).
Shape Arc(Point centre, double radius, double width, double fromDegrees, double toDegrees);
Shape Union(Shape a, Shape b);
Shape Minus(Shape a, Shape b);
Shape Intersection(Shape a, Shape b);
// The shape's outline band: the part within width / 2 of its edge.
Shape Outline(Shape shape, double width);
Shape Grown(Shape shape, double by);
}  // namespace shapes

class VectorCanvas {
public:
    explicit VectorCanvas(int side);
    int Side() const { return side_; }

    void Fill(const Shape& shape, const Paint& paint);
    void Fill(const Shape& shape, Colour colour) { Fill(shape, Solid(colour)); }

    // The canvas as straight-alpha pixels, rows top-down: blue, green, red, alpha.
    std::vector<std::uint8_t> StraightBgra() const;
    // The same rows bottom-up, as a bitmap resource stores them.
    std::vector<std::uint8_t> BottomUpBgra() const;

    // The covered part of a pixel (0..1) and its premultiplied colour, for tests.
    double AlphaAt(int x, int y) const { return pixels_[Index(x, y)][3]; }

private:
    static constexpr int kSamplesPerSide = 8;
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * side_ + x; }

    int side_;
    std::vector<std::array<double, 4>> pixels_;  // premultiplied red, green, blue, alpha
};

}  // namespace brevant::image_painter
