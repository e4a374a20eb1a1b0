// Helpers of the picture tests: a temporary folder, synthetic pictures written through Qt's
// encoders, colour comparison with a tolerance, and saving a frame as PNG when a test failed.
#pragma once

#include "Bitmap.h"
#include "TempFolder.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace testpictures {

using testsupport::TTempFolder;

// Four quadrants: red top left, green top right, blue bottom left, white bottom right.
inline QImage Quadrants(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            image.setPixel(x, y,
                           !bottom ? (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0))
                                   : (right ? qRgb(255, 255, 255) : qRgb(0, 0, 255)));
        }
    return image;
}

inline void WriteWithQt(const QImage& image, const std::string& path, const char* format) {
    ASSERT_TRUE(image.save(QString::fromStdString(path), format, 90)) << path;
}

// A small progressive JPEG, as cameras and web pages save them.
inline std::string ProgressiveJpeg(const QImage& image) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return buffer.data().toStdString();
}

// The stored size of a JPEG rewritten to width × height (the frame header of `marker`, baseline
// "\xFF\xC0" or progressive "\xFF\xC2", patched).
inline std::string WithStoredSize(std::string jpeg, int width, int height,
                                  const char* marker = "\xFF\xC0") {
    const size_t sof = jpeg.find(marker);
    EXPECT_NE(sof, std::string::npos) << "no frame header of the kind asked for";
    if (sof == std::string::npos) return jpeg;
    jpeg[sof + 5] = char(height >> 8), jpeg[sof + 6] = char(height);
    jpeg[sof + 7] = char(width >> 8), jpeg[sof + 8] = char(width);
    return jpeg;
}

// A JPEG cut right after the header of its first scan: every table and the picture's size, and no
// picture data.
inline std::string HeadersOnly(const std::string& jpeg) {
    const size_t scan = jpeg.find("\xFF\xDA");
    EXPECT_NE(scan, std::string::npos) << "no scan";
    if (scan == std::string::npos || scan + 4 > jpeg.size()) return jpeg;
    const size_t length = size_t(uint8_t(jpeg[scan + 2])) << 8 | uint8_t(jpeg[scan + 3]);
    return jpeg.substr(0, scan + 2 + length);
}

// Pictures the picture loader refuses: a file named as a JPEG that holds no picture, and a small
// progressive JPEG whose header says 12000 × 12000 (decoding it would keep every coefficient of
// that picture).
inline void WriteDamagedJpeg(const std::string& path) {
    std::ofstream(path, std::ios::binary) << "\xFF\xD8\xFF\xE0 not a picture";
}
inline void WriteJpegBomb(const std::string& path) {
    std::ofstream(path, std::ios::binary)
        << WithStoredSize(ProgressiveJpeg(Quadrants(16, 16)), 12000, 12000, "\xFF\xC2");
}

// A GIF of one or more frames over four colours (Qt reads GIFs but does not write them). Each
// pixel is stored as a literal code, with a clear code after every two, so the code size stays
// at 3 bits.
inline void WriteGif(const std::string& path, int width, int height, const QRgb (&colours)[4],
                     const std::vector<std::vector<uint8_t>>& frames) {
    std::string out = "GIF89a";
    auto word = [&](int v) { out += char(v & 0xFF), out += char(v >> 8); };
    word(width), word(height);
    out += char(0x91), out += char(0), out += char(0); // four-colour global table
    for (QRgb c : colours)
        out += char(qRed(c)), out += char(qGreen(c)), out += char(qBlue(c));
    for (const auto& indices : frames) {
        out += char(0x2C);
        word(0), word(0), word(width), word(height);
        out += char(0);
        out += char(2); // minimum code size
        std::string data;
        uint32_t bits = 0;
        int count = 0;
        auto code = [&](int c) {
            bits |= uint32_t(c) << count;
            count += 3;
            while (count >= 8)
                data += char(bits & 0xFF), bits >>= 8, count -= 8;
        };
        for (size_t i = 0; i < indices.size(); ++i) {
            if (i % 2 == 0) code(4); // clear
            code(indices[i]);
        }
        code(5); // end of information
        if (count > 0) data += char(bits & 0xFF);
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            out += char(n);
            out += data.substr(at, n);
        }
        out += char(0);
    }
    out += char(0x3B);
    std::ofstream(path, std::ios::binary) << out;
}

// A 16-bit word of a GIF, low byte first.
inline std::string GifWord(int v) {
    return {char(v & 0xFF), char(v >> 8)};
}

// A GIF with a two-colour table whose frame holds the codes of one pixel, whatever size its
// descriptor gives it; `blocks` go between the table and the frame.
inline std::string OnePixelGif(int screenWidth, int screenHeight, int left, int top, int frameWidth,
                               int frameHeight, const std::string& blocks = "") {
    return "GIF89a" + GifWord(screenWidth) + GifWord(screenHeight) + std::string("\x80\0\0", 3) +
           std::string(3, '\0') + std::string(3, '\xFF') + blocks + "\x2C" + GifWord(left) +
           GifWord(top) + GifWord(frameWidth) + GifWord(frameHeight) + '\0' +
           std::string("\x02\x02\x44\x01\0\x3B", 6);
}

// Colour indices of Quadrants() for a GIF with the colours red, green, blue, white.
inline std::vector<uint8_t> QuadrantIndices(int width, int height) {
    std::vector<uint8_t> indices;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices.push_back(uint8_t((y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)));
    return indices;
}
constexpr QRgb QuadrantColours[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                     qRgb(255, 255, 255)};

// 0x00BBGGRR colours of the quadrants.
constexpr uint32_t Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000, White = 0xFFFFFF;

inline bool Near(uint32_t pixel, uint32_t expected, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((pixel >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// Checks the quadrant colours of a picture made from Quadrants(), sampled away from the seams.
inline void ExpectQuadrants(const talo::TBitmap& bitmap, int tolerance = 24) {
    const int w = bitmap.Width(), h = bitmap.Height();
    EXPECT_TRUE(Near(bitmap.Pixel(w / 4, h / 4), Red, tolerance));
    EXPECT_TRUE(Near(bitmap.Pixel(3 * w / 4, h / 4), Green, tolerance));
    EXPECT_TRUE(Near(bitmap.Pixel(w / 4, 3 * h / 4), Blue, tolerance));
    EXPECT_TRUE(Near(bitmap.Pixel(3 * w / 4, 3 * h / 4), White, tolerance));
}

inline void SaveOnFailure(const talo::TBitmap& bitmap, const std::string& name) {
    if (!::testing::Test::HasFailure() || bitmap.Empty()) return;
    const auto path = std::filesystem::temp_directory_path() / (name + ".png");
    bitmap.ToImage().save(QString::fromStdString(path.string()));
    ADD_FAILURE() << "frame saved to " << path;
}

} // namespace testpictures
