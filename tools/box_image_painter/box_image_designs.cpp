#include "box_image_designs.h"

#include <cmath>

namespace brevant::image_painter {

namespace {

using namespace shapes;

// The designs are laid out on a 16-unit grid; a 32-pixel canvas draws them twice as large.
struct Grid {
    double unit;
    explicit Grid(const VectorCanvas& canvas) : unit(canvas.Side() / 16.0) {}
    Point operator()(double x, double y) const { return {x * unit, y * unit}; }
    double operator[](double length) const { return length * unit; }
};

// A shape with a darker rim, filled with a top-to-bottom gradient: readable on light and dark
// button faces alike.
void FillWithRim(VectorCanvas& canvas, const Grid& g, const Shape& shape, std::uint32_t top, std::uint32_t bottom,
                 std::uint32_t rim, double rimWidth = 1.0) {
    canvas.Fill(Grown(shape, g[rimWidth / 2]), Rgb(rim));
    canvas.Fill(Grown(shape, -g[rimWidth / 2]), VerticalGradient(Rgb(top), Rgb(bottom), 0, canvas.Side()));
}

// A soft light along a round shape's top.
void Gloss(VectorCanvas& canvas, const Grid& g, Point centre, double radius) {
    canvas.Fill(Intersection(Circle(g(centre.x, centre.y), g[radius - 1.2]),
                             Ellipse(g(centre.x, centre.y - radius * 0.45), g[radius * 0.8], g[radius * 0.5])),
                VerticalGradient(Rgb(0xFFFFFF, 0.55), Rgb(0xFFFFFF, 0.0), g[centre.y - radius], g[centre.y]));
}

void DrawEnvelope(VectorCanvas& canvas, const Grid& g) {
    const Shape body = RoundedRect(g(1.5, 3.5), g(14.5, 12.5), g[1.2]);
    FillWithRim(canvas, g, body, 0xFFFFFF, 0xD5E1F0, 0x44648E);
    const Shape flap = Union(Line(g(2.3, 4.4), g(8, 8.9), g[1.0]), Line(g(8, 8.9), g(13.7, 4.4), g[1.0]));
    canvas.Fill(Intersection(flap, body), Rgb(0x44648E));
}

void DrawSend(VectorCanvas& canvas) {
    DrawEnvelope(canvas, Grid(canvas));
}

void DrawSendBig(VectorCanvas& canvas) {
    const Grid g(canvas);
    DrawEnvelope(canvas, g);
    // An arrow leaving at the bottom right: the mail goes out.
    const Shape arrow =
        Polygon({g(8.6, 11.4), g(11.4, 11.4), g(11.4, 9.6), g(15.2, 12.6), g(11.4, 15.6), g(11.4, 13.8), g(8.6, 13.8)});
    FillWithRim(canvas, g, arrow, 0x6CD46C, 0x2E9A2E, 0x1D6B1D, 0.8);
}

void DrawSave(VectorCanvas& canvas) {
    const Grid g(canvas);
    const Shape disk =
        Minus(RoundedRect(g(1.5, 1.5), g(14.5, 14.5), g[1.3]), Polygon({g(12.2, 0.5), g(15.5, 0.5), g(15.5, 3.8)}));
    FillWithRim(canvas, g, disk, 0x4C86D6, 0x1F4F99, 0x163A70);
    canvas.Fill(RoundedRect(g(4, 2.2), g(11.6, 7.2), g[0.5]), Rgb(0xF4F7FB));
    canvas.Fill(Line(g(5.3, 4.0), g(10.3, 4.0), g[0.8]), Rgb(0x9DB3CF));
    canvas.Fill(Line(g(5.3, 5.6), g(9.0, 5.6), g[0.8]), Rgb(0x9DB3CF));
    canvas.Fill(RoundedRect(g(4.5, 9.6), g(11.5, 14.5), g[0.6]),
                VerticalGradient(Rgb(0xE2E7EE), Rgb(0xB7C1CE), g[9.6], g[14.5]));
    canvas.Fill(RoundedRect(g(8.6, 10.6), g(10.3, 13.6), g[0.3]), Rgb(0x4E5A6A));
}

void DrawPrint(VectorCanvas& canvas) {
    const Grid g(canvas);
    FillWithRim(canvas, g, RoundedRect(g(4.2, 1.3), g(11.8, 7.5), g[0.4]), 0xFFFFFF, 0xF0F0F0, 0x6B6B6B, 0.9);
    FillWithRim(canvas, g, RoundedRect(g(1.3, 6.0), g(14.7, 12.2), g[1.5]), 0xA9B1BA, 0x5D6772, 0x3B4249);
    canvas.Fill(RoundedRect(g(3.2, 7.3), g(12.8, 8.4), g[0.5]), Rgb(0x2B3137, 0.55));
    FillWithRim(canvas, g, RoundedRect(g(4.2, 9.8), g(11.8, 14.7), g[0.4]), 0xFFFFFF, 0xEDEDED, 0x6B6B6B, 0.9);
    canvas.Fill(Line(g(5.7, 11.6), g(10.3, 11.6), g[0.7]), Rgb(0x8A96A3));
    canvas.Fill(Line(g(5.7, 13.2), g(9.2, 13.2), g[0.7]), Rgb(0x8A96A3));
    canvas.Fill(Circle(g(12.6, 8.0), g[0.8]), Rgb(0x58D64A));
}

void DrawShow(VectorCanvas& canvas) {
    const Grid g(canvas);
    const Shape page =
        Minus(RoundedRect(g(2.0, 1.2), g(11.5, 14.8), g[0.6]), Polygon({g(8.8, 0), g(12, 0), g(12, 3.2)}));
    FillWithRim(canvas, g, page, 0xFFFFFF, 0xEEF1F5, 0x6F7B8A, 0.9);
    for (double y : {4.2, 6.2, 8.2}) canvas.Fill(Line(g(4.0, y), g(y < 5 ? 7.6 : 8.8, y), g[0.8]), Rgb(0x9AA6B5));
    const Point lens = g(10.2, 10.2);
    canvas.Fill(Line(g(12.3, 12.3), g(14.6, 14.6), g[2.2]), Rgb(0x4B3A28));
    canvas.Fill(Circle(lens, g[3.6]), Rgb(0x2C5A96));
    canvas.Fill(Circle(lens, g[2.6]), VerticalGradient(Rgb(0xE6F3FF), Rgb(0x9CCBF5), g[7.6], g[12.8]));
    canvas.Fill(Arc(lens, g[1.6], g[0.7], 200, 260), Rgb(0xFFFFFF, 0.9));
}

void DrawRoundSign(VectorCanvas& canvas, const Grid& g, std::uint32_t top, std::uint32_t bottom, std::uint32_t rim) {
    FillWithRim(canvas, g, Circle(g(8, 8), g[6.9]), top, bottom, rim);
    Gloss(canvas, g, {8, 8}, 6.9);
}

Shape PlayTriangle(const Grid& g) {
    return Polygon({g(6.3, 4.5), g(11.9, 8), g(6.3, 11.5)});
}

void DrawContinue(VectorCanvas& canvas) {
    const Grid g(canvas);
    DrawRoundSign(canvas, g, 0x62CC62, 0x258A25, 0x1A661A);
    canvas.Fill(PlayTriangle(g), Rgb(0xFFFFFF));
}

void DrawCantContinue(VectorCanvas& canvas) {
    const Grid g(canvas);
    DrawRoundSign(canvas, g, 0xCFCFCF, 0x9A9A9A, 0x767676);
    canvas.Fill(PlayTriangle(g), Rgb(0xFFFFFF, 0.85));
    canvas.Fill(Line(g(3.4, 12.6), g(12.6, 3.4), g[2.6]), Rgb(0x8E2A20));
    canvas.Fill(Line(g(3.4, 12.6), g(12.6, 3.4), g[1.5]), Rgb(0xE0463A));
}

void DrawRestart(VectorCanvas& canvas) {
    const Grid g(canvas);
    const Point centre{8, 8.4};
    const double radius = 5.0, end = 235;  // the arc runs clockwise from 300 degrees to here
    const double radians = end * 3.14159265358979323846 / 180;
    const Point at{centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians)};
    const Point along{-std::sin(radians), std::cos(radians)}, across{std::cos(radians), std::sin(radians)};
    const Shape head =
        Polygon({g(at.x + 3.4 * along.x, at.y + 3.4 * along.y), g(at.x + 3.0 * across.x, at.y + 3.0 * across.y),
                 g(at.x - 3.0 * across.x, at.y - 3.0 * across.y)});
    const Shape arrow = Union(Arc(g(centre.x, centre.y), g[radius], g[2.1], 300, end), head);
    FillWithRim(canvas, g, arrow, 0x5AA0EA, 0x1C5BAA, 0x143F7A);
}

void DrawClose(VectorCanvas& canvas) {
    const Grid g(canvas);
    DrawRoundSign(canvas, g, 0xF2705F, 0xC0392B, 0x8E2A20);
    canvas.Fill(Union(Line(g(5.3, 5.3), g(10.7, 10.7), g[2.0]), Line(g(10.7, 5.3), g(5.3, 10.7), g[2.0])),
                Rgb(0xFFFFFF));
}

// The box's icon: the program has run into an error.
void DrawBig(VectorCanvas& canvas) {
    const Grid g(canvas);
    DrawRoundSign(canvas, g, 0xF47A6A, 0xB8342A, 0x82241C);
    canvas.Fill(RoundedRect(g(7.1, 3.4), g(8.9, 9.6), g[0.9]), Rgb(0xFFFFFF));
    canvas.Fill(Circle(g(8, 11.6), g[1.05]), Rgb(0xFFFFFF));
}

}  // namespace

const std::vector<BoxImage>& BoxImages() {
    static const std::vector<BoxImage> images = {
        {"send", 16, DrawSend},         {"save", 16, DrawSave},
        {"print", 16, DrawPrint},       {"show", 16, DrawShow},
        {"continue", 16, DrawContinue}, {"restart", 16, DrawRestart},
        {"close", 16, DrawClose},       {"cantContinue", 16, DrawCantContinue},
        {"big", 32, DrawBig},           {"sendBig", 32, DrawSendBig},
    };
    return images;
}

}  // namespace brevant::image_painter
