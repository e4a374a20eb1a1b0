/*
 * Tests the BMP reader and writer through memory streams and real files. The writer's 54-byte
 * header and verbatim pixel block are checked field by field. The reader must stop exactly at the
 * end of each image so several can be read back to back. It must fail on truncated input or
 * implausible headers without changing the target bitmap, and it must accept only certain
 * information-header sizes. It must also decode palette, 32-bit, 16-bit and run-length images
 * written by hand in the layouts other programs produce. Qt's QImage must read a saved file.
 */
#include "BmpFile.h"
#include "TestPictures.h"
#include "ZonFiles.h"

#include <gtest/gtest.h>

using namespace ZonFiles;
using namespace testpictures;
using talo::TBitmap;

namespace {

// Little-endian read; the top byte is widened to uint32_t before the shift by 24, since a byte of
// 0x80 or more shifted as int would go past its range.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16At(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

// Byte i holds (i * 7 + 1) mod 256, so neighbouring bytes differ and a misplaced byte shows: bytes
// 0, 1, 2 are 1, 8, 15, and byte 37 is 260 mod 256 = 4.
TBitmap Numbered(int width, int height) {
    TBitmap bitmap(width, height);
    for (size_t i = 0; i < bitmap.ByteSize(); ++i)
        bitmap.Bits()[i] = uint8_t(i * 7 + 1);
    // padding bytes stay as numbered: the writer stores the block as it is
    return bitmap;
}

// The headers of a BMP image with the given fields, as other writers produce them.
void WriteHeaders(TStream& out, int width, int height, int bits, uint32_t compression,
                  uint32_t imageSize, uint32_t colours, uint32_t pixelOffset) {
    // A 14-byte file header and a 40-byte information header; pixelOffset lets a case put a
    // palette or a gap before the rows.
    WriteByte(out, 'B');
    WriteByte(out, 'M');
    WriteUInt32(out, 0); // file size, often wrong in the wild
    WriteUInt32(out, 0);
    WriteUInt32(out, pixelOffset);
    // The information header size, then width, height, planes, bits, compression, image size, two
    // resolutions, colours used and important colours.
    WriteUInt32(out, 40);
    WriteInteger(out, width);
    WriteInteger(out, height);
    WriteInt16(out, 1);
    WriteInt16(out, int16_t(bits));
    WriteUInt32(out, compression);
    WriteUInt32(out, imageSize);
    WriteInteger(out, 0);
    WriteInteger(out, 0);
    WriteUInt32(out, colours);
    WriteUInt32(out, 0);
}

void WriteBytes(TStream& out, std::initializer_list<int> bytes) {
    for (int b : bytes)
        WriteByte(out, uint8_t(b));
}

} // namespace

// Stride is width × 3 rounded up to a multiple of 4: 1 → 3 → 4, 3 → 9 → 12, 4 → 12, 350 → 1050 →
// 1052; so 350 × 3 gives 54 + 3156 = 3210 bytes.
TEST(BmpFile, WritesExactSizeFields) {
    const struct {
        int width, height, stride;
    } cases[] = {{1, 2, 4}, {3, 2, 12}, {4, 1, 12}, {350, 3, 1052}};
    for (const auto& c : cases) {
        const TBitmap bitmap = Numbered(c.width, c.height);
        TMemoryStream out;
        ASSERT_TRUE(WriteBmp(out, bitmap));
        const std::vector<uint8_t>& b = out.Bytes();
        const uint32_t size = 54 + uint32_t(c.stride * c.height);
        ASSERT_EQ(b.size(), size) << c.width;
        EXPECT_EQ(BmpFileSize(c.width, c.height), int64_t(size));
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(U32At(b, 2), size);
        EXPECT_EQ(U32At(b, 6), 0u);
        EXPECT_EQ(U32At(b, 10), 54u);
        EXPECT_EQ(U32At(b, 14), 40u);
        EXPECT_EQ(U32At(b, 18), uint32_t(c.width));
        EXPECT_EQ(U32At(b, 22), uint32_t(c.height)); // positive: bottom-up
        EXPECT_EQ(U16At(b, 26), 1);
        EXPECT_EQ(U16At(b, 28), 24);
        EXPECT_EQ(U32At(b, 30), 0u);
        // The image size field counts the padded rows, not width × height × 3.
        EXPECT_EQ(U32At(b, 34), uint32_t(c.stride * c.height));
        // Resolutions, colours used and important colours, bytes 38 to 53, are all written as
        // zero.
        for (size_t at = 38; at < 54; ++at)
            EXPECT_EQ(b[at], 0) << at;
        // The block must follow the headers byte for byte, padding included.
        EXPECT_TRUE(std::equal(bitmap.Bits(), bitmap.Bits() + bitmap.ByteSize(), b.begin() + 54));
    }
}

// Reading must end exactly where each image ends, so the next image and the trailing marker read
// correctly and nothing is left over.
TEST(BmpFile, ReaderConsumesExactlyTheStoredImage) {
    const TBitmap first = Numbered(3, 5), second = Numbered(7, 2);
    TMemoryStream out;
    WriteBmp(out, first);
    WriteBmp(out, TBitmap()); // an empty bitmap is a 0 × 0 image
    WriteBmp(out, second);
    WriteInteger(out, 0x5A5A5A5A);

    TMemoryStream in(out.Bytes());
    // Reading the 0 × 0 image into a 2 × 2 bitmap must leave it empty.
    TBitmap a, empty(2, 2), b;
    ASSERT_TRUE(ReadBmp(in, a));
    EXPECT_EQ(in.Position(), BmpFileSize(3, 5));
    ASSERT_TRUE(ReadBmp(in, empty));
    ASSERT_TRUE(ReadBmp(in, b));
    EXPECT_EQ(ReadInteger(in), 0x5A5A5A5A);
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(in.Remaining(), 0);
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(a.Width(), 3);
    EXPECT_EQ(a.Height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(a.Pixel(x, y), first.Pixel(x, y));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(b.Pixel(x, y), second.Pixel(x, y));
}

// Cut points: nothing, only "BM", inside the file header, inside the information header, headers
// with no pixels, and one byte short of the end.
TEST(BmpFile, TruncatedImageFailsAndLeavesTheBitmap) {
    TMemoryStream out;
    WriteBmp(out, Numbered(5, 4));
    for (size_t keep :
         {size_t(0), size_t(2), size_t(13), size_t(30), size_t(54), out.Bytes().size() - 1}) {
        std::vector<uint8_t> bytes(out.Bytes().begin(), out.Bytes().begin() + keep);
        TMemoryStream in(bytes);
        // A 1 × 1 bitmap of a known colour shows that a failed read leaves the target as it was.
        TBitmap bitmap(1, 1);
        bitmap.Fill(0x010203);
        std::string error;
        EXPECT_FALSE(ReadBmp(in, bitmap, &error)) << keep;
        EXPECT_FALSE(in.ok()) << keep;
        EXPECT_FALSE(error.empty()) << keep;
        EXPECT_EQ(bitmap.Width(), 1) << keep;
        EXPECT_EQ(bitmap.Pixel(0, 0), 0x010203u) << keep;
    }
}

// Each header is followed by 64 zero bytes, so the refusal comes from the header itself rather
// than from running out of data; the bitmap must stay empty, showing nothing was allocated.
TEST(BmpFile, RefusesHugeOrNonsenseHeadersBeforeAllocating) {
    const struct {
        const char* name;
        int width, height, bits;
        uint32_t compression;
    } cases[] = {
        {"100 megapixels", 10000, 10000, 24, 0},
        {"most negative height", 100, INT32_MIN, 24, 0},
        {"negative width", -5, 5, 24, 0},
        {"12 bits a pixel", 4, 4, 12, 0},
        {"JPEG inside", 4, 4, 24, 4},
    };
    for (const auto& c : cases) {
        TMemoryStream out;
        WriteHeaders(out, c.width, c.height, c.bits, c.compression, 0, 0, 54);
        for (int i = 0; i < 64; ++i)
            WriteByte(out, 0);
        TMemoryStream in(out.Bytes());
        TBitmap bitmap;
        EXPECT_FALSE(ReadBmp(in, bitmap)) << c.name;
        EXPECT_TRUE(bitmap.Empty()) << c.name;
    }
}

// A 2 × 2 16-bit bit-field image (red, green / blue, white) whose information header is
// `headerSize` bytes, the colour masks being its fields after the first 40.
std::vector<uint8_t> BitFieldImage(uint32_t headerSize) {
    TMemoryStream out;
    WriteByte(out, 'B');
    WriteByte(out, 'M');
    WriteUInt32(out, 0);
    WriteUInt32(out, 0);
    WriteUInt32(out, 14 + headerSize);
    WriteUInt32(out, headerSize);
    WriteInteger(out, 2);
    WriteInteger(out, 2);
    WriteInt16(out, 1);
    WriteInt16(out, 16);
    WriteUInt32(out, 3);
    for (int i = 0; i < 5; ++i)
        WriteUInt32(out, 0);
    const uint32_t masks[] = {0xF800, 0x07E0, 0x001F};
    for (uint32_t written = 40; written < headerSize; ++written)
        WriteByte(out, written < 52 ? uint8_t(masks[(written - 40) / 4] >> 8 * (written % 4)) : 0);
    WriteBytes(out, {0x1F, 0x00, 0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07});
    return out.Bytes();
}

// Only sizes 52, 56, 108 and 124 are accepted; 41, 45, 51, 64 and 1000 must fail.
TEST(BmpFile, OnlyTheDefinedHeaderSizesAreRead) {
    const struct {
        uint32_t headerSize;
        bool read;
    } cases[] = {{52, true},  {56, true},  {108, true}, {124, true},  {41, false},
                 {45, false}, {51, false}, {64, false}, {1000, false}};
    for (const auto& c : cases) {
        TMemoryStream in(BitFieldImage(c.headerSize));
        TBitmap bitmap;
        std::string error;
        ASSERT_EQ(ReadBmp(in, bitmap, &error), c.read) << c.headerSize << ": " << error;
        if (!c.read) continue;
        // A tolerance of 8 a channel allows for widening 5- and 6-bit channels to 8 bits.
        EXPECT_TRUE(Near(bitmap.Pixel(0, 0), Red, 8)) << c.headerSize;
        EXPECT_TRUE(Near(bitmap.Pixel(1, 1), White, 8)) << c.headerSize;
    }
}

TEST(BmpFile, ReadsTheOtherStoredKinds) {
    // Each image is 2 × 2 with red top left, green top right, blue bottom left, white bottom
    // right, followed by a marker that must be the next thing read.
    auto palette = [](TStream& out) {
        // Four palette entries stored blue, green, red, reserved: index 0 red, 1 green, 2 blue, 3
        // white.
        WriteBytes(out, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0});
    };
    const struct {
        const char* name;
        std::function<void(TStream&)> write;
    } cases[] = {
        {"8-bit palette, bottom-up",
         [&](TStream& out) {
             WriteHeaders(out, 2, 2, 8, 0, 0, 4, 54 + 16);
             palette(out);
             // Bottom row first, each padded to 4 bytes: indices 2, 3 (blue, white), then 0, 1
             // (red, green).
             WriteBytes(out, {2, 3, 0, 0, 0, 1, 0, 0});
         }},
        {"4-bit palette",
         [&](TStream& out) {
             WriteHeaders(out, 2, 2, 4, 0, 0, 4, 54 + 16);
             palette(out);
             // The high nibble is the left pixel: 0x23 gives blue, white on the bottom row.
             WriteBytes(out, {0x23, 0, 0, 0, 0x01, 0, 0, 0});
         }},
        {"1-bit palette with a gap before the rows",
         [&](TStream& out) {
             // The pixel offset points past a 4-byte gap that the reader must skip.
             WriteHeaders(out, 2, 2, 1, 0, 0, 2, 54 + 8 + 4);
             WriteBytes(out, {0, 0, 255, 0, 255, 255, 255, 0}); // red, white
             WriteBytes(out, {9, 9, 9, 9});
             // The highest bit is the left pixel: 0x80 gives white, red on the bottom row and 0x40
             // red, white on top, hence the oneBit colours below.
             WriteBytes(out, {0x80, 0, 0, 0, 0x40, 0, 0, 0});
         }},
        {"32-bit, top-down",
         [&](TStream& out) {
             // A negative height stores the top row first.
             WriteHeaders(out, 2, -2, 32, 0, 0, 0, 54);
             WriteBytes(out, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0});
         }},
        {"16-bit 5-6-5 bit fields",
         [&](TStream& out) {
             WriteHeaders(out, 2, 2, 16, 3, 8, 0, 54 + 12);
             WriteUInt32(out, 0xF800), WriteUInt32(out, 0x07E0), WriteUInt32(out, 0x001F);
             WriteBytes(out, {0x1F, 0x00, 0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07});
         }},
        {"16-bit 5-5-5",
         [&](TStream& out) {
             WriteHeaders(out, 2, 2, 16, 0, 0, 0, 54);
             // Without bit fields, 16 bits are 5-5-5: 0x7C00 red, 0x03E0 green, 0x001F blue,
             // 0x7FFF white.
             WriteBytes(out, {0x1F, 0x00, 0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03});
         }},
        {"run-length 8-bit",
         [&](TStream& out) {
             WriteHeaders(out, 2, 2, 8, 1, 12, 4, 54 + 16);
             palette(out);
             // Count and index pairs: one blue, one white, end of line (0, 0), one red, one green,
             // end of bitmap (0, 1).
             WriteBytes(out, {1, 2, 1, 3, 0, 0, 1, 0, 1, 1, 0, 1}); // rows, then end of bitmap
         }},
    };
    for (const auto& c : cases) {
        TMemoryStream out;
        c.write(out);
        WriteInteger(out, 0x5A5A5A5A);
        TMemoryStream in(out.Bytes());
        TBitmap bitmap;
        std::string error;
        ASSERT_TRUE(ReadBmp(in, bitmap, &error)) << c.name << ": " << error;
        EXPECT_EQ(ReadInteger(in), 0x5A5A5A5A) << c.name;
        ASSERT_EQ(bitmap.Width(), 2) << c.name;
        ASSERT_EQ(bitmap.Height(), 2) << c.name;
        // Only the 1-bit image has two colours, red and white, laid out diagonally.
        const bool oneBit = std::string(c.name).starts_with("1-bit");
        EXPECT_TRUE(Near(bitmap.Pixel(0, 0), Red, 8)) << c.name;
        EXPECT_TRUE(Near(bitmap.Pixel(1, 0), oneBit ? White : Green, 8)) << c.name;
        EXPECT_TRUE(Near(bitmap.Pixel(0, 1), oneBit ? White : Blue, 8)) << c.name;
        EXPECT_TRUE(Near(bitmap.Pixel(1, 1), oneBit ? Red : White, 8)) << c.name;
    }
}

TEST(BmpFile, FilesAreReadableByOtherReaders) {
    TTempFolder folder;
    const std::string path = folder / "q.bmp";
    // QImage reads the file independently; the corners of the 13 × 7 quadrant picture must come
    // out red and white.
    ASSERT_TRUE(SaveBmpFile(path, TBitmap::FromImage(Quadrants(13, 7))));
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(12, 6), qRgb(255, 255, 255));
    TBitmap back;
    ASSERT_TRUE(LoadBmpFile(path, back));
    ExpectQuadrants(back, 0);
}

// Saving must fail and must not create the missing folder.
TEST(BmpFile, SaveIntoAMissingFolderFails) {
    TTempFolder folder;
    EXPECT_FALSE(SaveBmpFile(folder / "no-such-folder/x.bmp", TBitmap(2, 2)));
    EXPECT_FALSE(std::filesystem::exists(folder / "no-such-folder"));
}
