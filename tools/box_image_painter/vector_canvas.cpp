#include "vector_canvas.h"

#include <algorithm>
#include <cmath>

namespace brevant::image_painter {

namespace {

constexpr double kPi = 3.14159265358979323846;

double Length(double x, double y) {
    return std::sqrt(x * x + y * y);
}

double DistanceToSegment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    const double t =
        lengthSquared == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
    return Length(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Degrees in [0, 360), clockwise on the screen from 3 o'clock.
double AngleOf(Point p, Point centre) {
    const double degrees = std::atan2(p.y - centre.y, p.x - centre.x) * 180 / kPi;
    return degrees < 0 ? degrees + 360 : degrees;
}

Point OnCircle(Point centre, double radius, double degrees) {
    const double radians = degrees * kPi / 180;
    return {centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians)};
}

}  // namespace

Colour Rgb(std::uint32_t rrggbb, double alpha) {
    return {(rrggbb >> 16 & 0xFF) / 255.0, (rrggbb >> 8 & 0xFF) / 255.0, (rrggbb & 0xFF) / 255.0, alpha};
}

Paint Solid(Colour colour) {
    return [colour](Point) { return colour; };
}

Paint VerticalGradient(Colour top, Colour bottom, double fromY, double toY) {
    return [=](Point p) {
        const double t = std::clamp((p.y - fromY) / (toY - fromY), 0.0, 1.0);
        auto mix = [t](double a, double b) { return a + (b - a) * t; };
        return Colour{mix(top.red, bottom.red), mix(top.green, bottom.green), mix(top.blue, bottom.blue),
                      mix(top.alpha, bottom.alpha)};
    };
}

namespace shapes {

Shape Circle(Point centre, double radius) {
    return [=](Point p) { return Length(p.x - centre.x, p.y - centre.y) - radius; };
}

Shape Ellipse(Point centre, double radiusX, double radiusY) {
    // Scaled to a unit circle: close enough to a distance at the small sizes drawn here.
    return [=](Point p) {
        const double k = Length((p.x - centre.x) / radiusX, (p.y - centre.y) / radiusY);
        return (k - 1) * std::min(radiusX, radiusY);
    };
}

Shape RoundedRect(Point topLeft, Point bottomRight, double radius) {
    const Point centre{(topLeft.x + bottomRight.x) / 2, (topLeft.y + bottomRight.y) / 2};
    const double halfWidth = (bottomRight.x - topLeft.x) / 2 - radius;
    const double halfHeight = (bottomRight.y - topLeft.y) / 2 - radius;
    return [=](Point p) {
        const double qx = std::abs(p.x - centre.x) - halfWidth, qy = std::abs(p.y - centre.y) - halfHeight;
        return Length(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
    };
}

Shape Line(Point a, Point b, double width) {
    return [=](Point p) { return DistanceToSegment(p, a, b) - width / 2; };
}

Shape Polygon(std::vector<Point> corners) {
    return [corners = std::move(corners)](Point p) {
        double distance = 1e9;
        bool inside = false;
        for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const Point a = corners[i], b = corners[j];
            distance = std::min(distance, DistanceToSegment(p, a, b));
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
        }
        return inside ? -distance : distance;
    };
}

Shape Arc(Point centre, double radius, double width, double fromDegrees, double toDegrees) {
    const double span = std::fmod(toDegrees - fromDegrees + 720, 360);
    const Point start = OnCircle(centre, radius, fromDegrees), end = OnCircle(centre, radius, toDegrees);
    return [=](Point p) {
        const double along = std::fmod(AngleOf(p, centre) - fromDegrees + 720, 360);
        if (along <= span) return std::abs(Length(p.x - centre.x, p.y - centre.y) - radius) - width / 2;
        const double toEnds = std::min(Length(p.x - start.x, p.y - start.y), Length(p.x - end.x, p.y - end.y));
        return toEnds - width / 2;
    };
}

Shape Union(Shape a, Shape b) {
    return [=](Point p) { return std::min(a(p), b(p)); };
}

Shape Minus(Shape a, Shape b) {
    return [=](Point p) { return std::max(a(p), -b(p)); };
}

Shape Intersection(Shape a, Shape b) {
    return [=](Point p) { return std::max(a(p), b(p)); };
}

Shape Outline(Shape shape, double width) {
    return [=](Point p) { return std::abs(shape(p)) - width / 2; };
}

Shape Grown(Shape shape, double by) {
    return [=](Point p) { return shape(p) - by; };
}

}  // namespace shapes

VectorCanvas::VectorCanvas(int side) : side_(side), pixels_(static_cast<std::size_t>(side) * side) {}

void VectorCanvas::Fill(const Shape& shape, const Paint& paint) {
    constexpr double kSampleWeight = 1.0 / (kSamplesPerSide * kSamplesPerSide);
    for (int y = 0; y < side_; ++y) {
        for (int x = 0; x < side_; ++x) {
            std::array<double, 4> source{};
            for (int j = 0; j < kSamplesPerSide; ++j) {
                for (int i = 0; i < kSamplesPerSide; ++i) {
                    const Point p{x + (i + 0.5) / kSamplesPerSide, y + (j + 0.5) / kSamplesPerSide};
                    if (shape(p) >= 0) continue;
                    const Colour c = paint(p);
                    source[0] += c.red * c.alpha * kSampleWeight;
                    source[1] += c.green * c.alpha * kSampleWeight;
                    source[2] += c.blue * c.alpha * kSampleWeight;
                    source[3] += c.alpha * kSampleWeight;
                }
            }
            std::array<double, 4>& target = pixels_[Index(x, y)];
            for (int k = 0; k < 4; ++k) target[k] = source[k] + target[k] * (1 - source[3]);
        }
    }
}

std::vector<std::uint8_t> VectorCanvas::StraightBgra() const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(pixels_.size() * 4);
    auto byte = [](double value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    for (const auto& pixel : pixels_) {
        const double alpha = pixel[3];
        // Unpremultiplied: the images are blended with their colour weighed by alpha.
        const double scale = alpha > 0 ? 1 / alpha : 0;
        bytes.push_back(byte(pixel[2] * scale));
        bytes.push_back(byte(pixel[1] * scale));
        bytes.push_back(byte(pixel[0] * scale));
        bytes.push_back(byte(alpha));
    }
    return bytes;
}

std::vector<std::uint8_t> VectorCanvas::BottomUpBgra() const {
    const std::vector<std::uint8_t> topDown = StraightBgra();
    std::vector<std::uint8_t> bottomUp;
    bottomUp.reserve(topDown.size());
    const std::size_t row = static_cast<std::size_t>(side_) * 4;
    for (int y = side_ - 1; y >= 0; --y)
        bottomUp.insert(bottomUp.end(), topDown.begin() + y * row, topDown.begin() + (y + 1) * row);
    return bottomUp;
}

}  // namespace brevant::image_painter
