// Helpers of the preset tests: a file's bytes, and how far a frame of a preset's strip of
// 80 × 60 frames lies from a picture scaled to it.
#pragma once

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace presetstrips {

inline std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Mean difference per channel between strip frame `frame` and `picture` scaled to 80 × 60.
inline double Difference(const QImage& strip, int frame, const QImage& picture) {
    const QImage scaled = picture.scaled(80, 60, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            const QRgb a = strip.pixel(x, frame * 60 + y), b = scaled.pixel(x, y);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                   std::abs(qBlue(a) - qBlue(b));
        }
    return sum / (80 * 60 * 3);
}

} // namespace presetstrips
