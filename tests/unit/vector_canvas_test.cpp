// The canvas the images are drawn on: coverage of shapes at pixel edges, compositing in
// painting order, the straight-alpha bytes and the stored row order.

#include "vector_canvas.h"

#include <gtest/gtest.h>

namespace brevant::image_painter {
namespace {

using namespace shapes;

TEST(VectorCanvas, CoverageFollowsTheShapesEdges) {
    VectorCanvas canvas(4);
    canvas.Fill(RoundedRect({1, 1}, {2, 2}, 0), Rgb(0xFFFFFF));    // exactly pixel (1, 1)
    canvas.Fill(RoundedRect({0, 3}, {0.5, 4}, 0), Rgb(0xFFFFFF));  // the left half of (0, 3)
    EXPECT_DOUBLE_EQ(canvas.AlphaAt(1, 1), 1.0);
    EXPECT_DOUBLE_EQ(canvas.AlphaAt(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(canvas.AlphaAt(2, 1), 0.0);
    EXPECT_DOUBLE_EQ(canvas.AlphaAt(0, 3), 0.5);

    // A circle of radius 8 covers about pi * 64 of a 16-pixel canvas.
    VectorCanvas round(16);
    round.Fill(Circle({8, 8}, 8), Rgb(0));
    double covered = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) covered += round.AlphaAt(x, y);
    EXPECT_NEAR(covered, 3.14159 * 64, 2.0);
}

TEST(VectorCanvas, LaterFillsLieOverEarlierOnesAndTheBytesAreStraightAlpha) {
    VectorCanvas canvas(2);
    const Shape all = RoundedRect({0, 0}, {2, 2}, 0);
    canvas.Fill(all, Rgb(0xFF0000));
    canvas.Fill(all, Rgb(0x0000FF, 0.5));
    canvas.Fill(RoundedRect({0, 1}, {0.5, 2}, 0), Rgb(0xFFFFFF));  // half of the bottom-left pixel
    const std::vector<std::uint8_t> topDown = canvas.StraightBgra();
    ASSERT_EQ(topDown.size(), 16u);
    // Top left: half blue over red, fully covered.
    EXPECT_EQ(topDown[0], 128);  // blue
    EXPECT_EQ(topDown[1], 0);
    EXPECT_EQ(topDown[2], 128);  // red
    EXPECT_EQ(topDown[3], 255);

    VectorCanvas soft(1);
    soft.Fill(RoundedRect({0, 0}, {0.5, 1}, 0), Rgb(0xFFFFFF));
    // Half covered white stays white in colour; the coverage goes into alpha alone.
    EXPECT_EQ(soft.StraightBgra(), (std::vector<std::uint8_t>{255, 255, 255, 128}));

    // Stored bottom-up: the first stored row is the picture's bottom row.
    const std::vector<std::uint8_t> bottomUp = canvas.BottomUpBgra();
    EXPECT_TRUE(std::equal(bottomUp.begin(), bottomUp.begin() + 8, topDown.begin() + 8));
    EXPECT_TRUE(std::equal(bottomUp.begin() + 8, bottomUp.end(), topDown.begin()));
}

TEST(VectorCanvas, ShapesKnowTheirInside) {
    const Shape triangle = Polygon({{0, 0}, {10, 0}, {0, 10}});
    EXPECT_LT(triangle({2, 2}), 0);
    EXPECT_GT(triangle({8, 8}), 0);
    EXPECT_NEAR(triangle({5, -1}), 1, 1e-9);

    // A quarter ring from 3 o'clock to 6 o'clock (clockwise on the screen), 2 wide at radius 5.
    const Shape arc = Arc({0, 0}, 5, 2, 0, 90);
    EXPECT_LT(arc({0, 5}), 0);      // 6 o'clock
    EXPECT_LT(arc({3.5, 3.5}), 0);  // half way
    EXPECT_GT(arc({0, -5}), 0);     // 12 o'clock lies outside the span
    EXPECT_GT(arc({-5, 0}), 0);
    EXPECT_GT(arc({1, 1}), 0);  // inside the ring's hole
    // The same span wrapping past 0 degrees.
    const Shape wrapped = Arc({0, 0}, 5, 2, 300, 30);
    EXPECT_LT(wrapped({5, 0}), 0);
    EXPECT_GT(wrapped({0, 5}), 0);

    const Shape ring = Minus(Circle({0, 0}, 4), Circle({0, 0}, 2));
    EXPECT_GT(ring({0, 0}), 0);
    EXPECT_LT(ring({3, 0}), 0);
    EXPECT_LT(Union(Circle({0, 0}, 1), Circle({5, 0}, 1))({5, 0}), 0);
    EXPECT_GT(Intersection(Circle({0, 0}, 1), Circle({5, 0}, 1))({5, 0}), 0);
    EXPECT_LT(Outline(Circle({0, 0}, 4), 1)({4, 0}), 0);
    EXPECT_GT(Outline(Circle({0, 0}, 4), 1)({0, 0}), 0);
}

}  // namespace
}  // namespace brevant::image_painter
