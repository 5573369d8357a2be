#pragma once

namespace tivara {

// A position in image pixels: x to the right, y downward, pixel centres at whole numbers.
struct Point {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace tivara
