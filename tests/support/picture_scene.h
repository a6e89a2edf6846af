// picture_scene.h - a picture of four coloured quadrants, written as PNG or BMP, laid under a
// flat grid that covers only its middle, and how to find it in a frame.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "glwindow/image_file.h"
#include "support/view_fixture.h"

namespace kvtest {

// The quadrants as the picture shows them: north-west, north-east, south-west, south-east.
// Green would turn magenta as a colour negative, so a picture shown as its negative fails.
inline const std::array<std::array<int, 3>, 4> kQuadrantColours = {{
    {230, 20, 20},   // north-west: red
    {20, 200, 40},   // north-east: green
    {30, 40, 220},   // south-west: blue
    {240, 220, 30},  // south-east: yellow
}};

// Index into kQuadrantColours of a colour within tolerance of one of them, else -1.
inline int quadrantOf(const std::array<int, 3>& c, int tolerance = 6) {
    for (int q = 0; q < 4; ++q) {
        const auto& k = kQuadrantColours[q];
        if (std::abs(c[0] - k[0]) <= tolerance && std::abs(c[1] - k[1]) <= tolerance &&
            std::abs(c[2] - k[2]) <= tolerance)
            return q;
    }
    return -1;
}

// Writes the picture (side x side pixels) as path; the extension picks PNG or BMP.
inline bool writeQuadrantPicture(const std::string& path, int side = 32) {
    std::vector<uint8_t> rgba(static_cast<size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y)  // top row first
        for (int x = 0; x < side; ++x) {
            const int q = (y < side / 2 ? 0 : 2) + (x < side / 2 ? 0 : 1);
            uint8_t* p = rgba.data() + (static_cast<size_t>(y) * side + x) * 4;
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(kQuadrantColours[q][k]);
            p[3] = 255;
        }
    return kv::writeImageFile(path.c_str(), rgba.data(), side, side);
}

// A nearly flat grid of 9 x 9 nodes over [0, 8] x [0, 8] whose data covers only the middle
// 3 x 3 nodes, so the picture shows around it.
inline int setIslandGrid() {
    std::vector<double> x(9), y(9), z(81);
    std::vector<int> mask(81, 0);
    for (int i = 0; i < 9; ++i) x[i] = y[i] = i;
    for (int k = 0; k < 81; ++k) z[k] = 5.0 + 0.01 * (k % 9);
    for (int j = 3; j <= 5; ++j)
        for (int i = 3; i <= 5; ++i) mask[static_cast<size_t>(j) * 9 + i] = 1;
    return KvSetGrid(9, 9, x.data(), y.data(), z.data(), mask.data());
}
// The same in grey (the colour bar exists once the window does).
inline int setGreyIslandGrid() {
    if (KvColorBarSetMinColor(128, 128, 128) != 0 || KvColorBarSetMaxColor(128, 128, 128) != 0) return -1;
    return setIslandGrid();
}

// Where the picture lies on screen: the box around every pixel of a quadrant colour.
struct PictureOnScreen {
    int pixels = 0;
    int left = 0, top = 0, right = -1, bottom = -1;
    double meanY = 0;
    // The colour a fraction (fx, fy) across the box, from its top-left corner.
    std::array<int, 3> at(const Frame& f, double fx, double fy) const {
        return f.at(left + static_cast<int>(fx * (right - left)), top + static_cast<int>(fy * (bottom - top)));
    }
};

inline PictureOnScreen findPicture(const Frame& f) {
    PictureOnScreen p;
    p.left = f.width;
    p.top = f.height;
    double sumY = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (quadrantOf(f.at(x, y)) >= 0) {
                ++p.pixels;
                sumY += y;
                p.left = std::min(p.left, x);
                p.right = std::max(p.right, x);
                p.top = std::min(p.top, y);
                p.bottom = std::max(p.bottom, y);
            }
    if (p.pixels > 0) p.meanY = sumY / p.pixels;
    return p;
}

}  // namespace kvtest
