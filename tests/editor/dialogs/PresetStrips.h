// Helpers of the preset tests: a file's bytes, the layout of a preset file, its strip as the
// players load it, and how far a frame of a preset's strip of 80 × 60 frames lies from a
// picture scaled to it.
#pragma once

#include "TaloExchanging.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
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

inline uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

// A preset file as the dialogs write it: `record`, the frame count 30 as 16 bits, then a BMP of
// 80 × 1800 pixels of 24 bits that ends the file.
inline void ExpectRecordAndStripOfThirty(const std::vector<uint8_t>& file,
                                         const std::vector<uint8_t>& record) {
    const size_t head = record.size();
    const uint32_t bmpSize = 54 + 240 * 1800;
    ASSERT_EQ(file.size(), head + 2 + bmpSize);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), file.begin()));
    EXPECT_EQ(file[head], 0x1E);
    EXPECT_EQ(file[head + 1], 0x00);
    const size_t bmp = head + 2;
    EXPECT_EQ(file[bmp], 'B');
    EXPECT_EQ(file[bmp + 1], 'M');
    EXPECT_EQ(Le32(file, bmp + 2), bmpSize);
    EXPECT_EQ(Le32(file, bmp + 18), 80u);
    EXPECT_EQ(Le32(file, bmp + 22), 1800u);
}

// Loads the preset at `path` into `strip`: a strip of 30 frames of 80 × 60.
inline void ExpectLoadsAsStripOfThirty(TTaloExchanging& strip, const std::string& path) {
    ASSERT_TRUE(strip.LoadFromFile(path)) << path;
    EXPECT_EQ(strip.FrameCount, 30) << path;
    EXPECT_EQ(strip.FrameWidth, 80) << path;
    EXPECT_EQ(strip.FrameHeight, 60) << path;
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
