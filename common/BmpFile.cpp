/*
 * Reads and writes BMP images as talo::TBitmap pictures of blue, green and red bytes over a
 * TStream. Writing always produces an uncompressed 24-bit file with a 40-byte information header.
 * Reading parses the file header and either the 12-byte core header or one of the known
 * information headers. It then refuses negative widths, oversized pictures and unsupported
 * compression and depth pairs, and reads the palette for depths of 8 bits or fewer. Uncompressed
 * rows are converted by ConvertRows; run-length images are handed whole to Qt's reader. Every
 * failure goes through Fail, which marks the stream failed and fills the optional error text.
 */
#include "BmpFile.h"
#include "DecodingAllowance.h"

#include "ZonFiles.h"

#include <QImage>

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <vector>

namespace ZonFiles {
namespace {

constexpr int FileHeaderBytes = 14;
constexpr int InfoHeaderBytes = 40;
constexpr int CoreHeaderBytes = 12;
// The information headers the format defines: version 1, the two with colour masks, 4 and 5.
constexpr uint32_t KnownInfoHeaderBytes[] = {40, 52, 56, 108, 124};

// Compression codes as stored in the information header; the two run-length codes are decoded by
// Qt, the other two by ConvertRows.
enum : uint32_t { biRGB = 0, biRLE8 = 1, biRLE4 = 2, biBitFields = 3 };

// A negative Height means the rows are stored top-down; Core marks the 12-byte header, whose sizes
// are 16-bit words and whose palette entries are 3 bytes; Masks are read only for bit-field
// images.
struct THeader {
    uint32_t PixelOffset = 0;
    int32_t Width = 0, Height = 0;
    uint16_t BitCount = 0;
    uint32_t Compression = biRGB;
    uint32_t ImageSize = 0;
    uint32_t ColorsUsed = 0;
    uint32_t Masks[3] = {};
    bool Core = false;
};

// Reinterprets the signed read as unsigned, so a core-header width of 40000 stays positive instead
// of turning negative.
uint16_t ReadWord(TStream& stream) {
    return static_cast<uint16_t>(ReadInt16(stream));
}

// Marking the stream failed keeps later ok() checks consistent with the error, and returning false
// lets callers write return Fail(...).
bool Fail(TStream& stream, std::string* error, const std::string& why) {
    stream.MarkFailed();
    if (error) *error = why;
    return false;
}

// One colour channel of a 16- or 32-bit pixel, widened to 8 bits.
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;
    // Shift is the position of the lowest set bit and Bits the count of set bits: mask 0x03E0
    // gives Shift 5 and Bits 5.
    explicit TChannel(uint32_t mask)
        : Mask(mask), Shift(mask ? std::countr_zero(mask) : 0), Bits(std::popcount(mask)) {}
    uint8_t operator()(uint32_t pixel) const {
        if (Bits == 0) return 0;
        const uint32_t value = (pixel & Mask) >> Shift;
        // Wider channels keep their top 8 bits; narrower ones are scaled to the full range, so a
        // 5-bit 31 gives 255 and 16 gives 16*255/31 = 131.
        if (Bits >= 8) return uint8_t(value >> (Bits - 8));
        return uint8_t(value * 255 / ((1u << Bits) - 1));
    }
};

// Each stored row is padded to a multiple of 4 bytes: 5 pixels at 24 bits give (120+31)/32*4 = 16
// bytes.
int64_t StoredRowBytes(int width, int bitCount) {
    return (int64_t(width) * bitCount + 31) / 32 * 4;
}

// Uncompressed rows (`rows` as stored, bottom-up unless the height was negative) into `out`.
void ConvertRows(const THeader& h, const std::vector<uint8_t>& rows,
                 const std::vector<uint32_t>& palette, talo::TBitmap& out) {
    const int height = std::abs(h.Height);
    const int64_t stride = StoredRowBytes(h.Width, h.BitCount);
    uint32_t masks[3] = {h.Masks[0], h.Masks[1], h.Masks[2]};
    // Uncompressed 16- and 32-bit images ignore any stored masks and use the fixed 5-5-5 and 8-8-8
    // layouts.
    if (h.Compression == biRGB && h.BitCount == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (h.Compression == biRGB && h.BitCount == 32) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
    const TChannel red(masks[0]), green(masks[1]), blue(masks[2]);
    // Indices beyond the palette read its last entry, so a short palette never causes a read past
    // the vector.
    const uint32_t paletteLast = palette.empty() ? 0 : uint32_t(palette.size() - 1);

    for (int stored = 0; stored < height; ++stored) {
        const uint8_t* src = rows.data() + stored * stride;
        // A positive height keeps the stored row order, the same order WriteBmp writes back; a
        // top-down height reverses it, so with height 3 stored row 0 lands in row 2.
        uint8_t* dst = out.Row(h.Height > 0 ? stored : height - 1 - stored);
        // Stored 24-bit pixels already are blue, green and red bytes, the order the picture holds.
        if (h.BitCount == 24) {
            std::memcpy(dst, src, size_t(h.Width) * 3);
            continue;
        }
        for (int x = 0; x < h.Width; ++x, dst += 3) {
            uint32_t bgr = 0;
            if (h.BitCount <= 8) {
                const int perByte = 8 / h.BitCount;
                // The first pixel sits in the high bits: at 4 bits, x = 3 gives perByte 2 and
                // shift 0, the low nibble of byte 1.
                const int shift = 8 - h.BitCount * (x % perByte + 1);
                const uint32_t index = (src[x / perByte] >> shift) & ((1u << h.BitCount) - 1);
                bgr = palette.empty() ? 0 : palette[std::min(index, paletteLast)];
            } else {
                const uint8_t* p = src + x * (h.BitCount / 8);
                // Pixels are little-endian; 16-bit pixels take only two bytes.
                uint32_t pixel = p[0] | uint32_t(p[1]) << 8;
                if (h.BitCount == 32) pixel |= uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
                bgr = uint32_t(blue(pixel)) | uint32_t(green(pixel)) << 8 |
                      uint32_t(red(pixel)) << 16;
            }
            dst[0] = uint8_t(bgr), dst[1] = uint8_t(bgr >> 8), dst[2] = uint8_t(bgr >> 16);
        }
    }
}

bool ReadHeader(TStream& stream, THeader& h, std::string* error) {
    // 26 bytes at least: the 14-byte file header and the smallest, core, header.
    if (stream.Remaining() < FileHeaderBytes + CoreHeaderBytes)
        return Fail(stream, error, "too short for a BMP image");
    if (ReadByte(stream) != 'B' || ReadByte(stream) != 'M')
        return Fail(stream, error, "not a BMP image");
    ReadUInt32(stream); // file size: not trusted, the image's own sizes say what is stored
    ReadUInt32(stream); // reserved
    h.PixelOffset = ReadUInt32(stream);
    const uint32_t infoSize = ReadUInt32(stream);
    // The core header has no compression or colour count, so those keep their defaults,
    // uncompressed with a full palette.
    if (infoSize == CoreHeaderBytes) {
        h.Core = true;
        h.Width = ReadWord(stream);
        h.Height = ReadWord(stream);
        ReadWord(stream); // planes
        h.BitCount = ReadWord(stream);
        return stream.ok();
    }
    // The size field itself has already been read, so only infoSize - 4 more bytes must remain.
    if (std::find(std::begin(KnownInfoHeaderBytes), std::end(KnownInfoHeaderBytes), infoSize) ==
            std::end(KnownInfoHeaderBytes) ||
        stream.Remaining() < infoSize - 4)
        return Fail(stream, error, "unsupported BMP header");
    h.Width = ReadInteger(stream);
    h.Height = ReadInteger(stream);
    ReadWord(stream); // planes
    h.BitCount = ReadWord(stream);
    h.Compression = ReadUInt32(stream);
    h.ImageSize = ReadUInt32(stream);
    ReadInteger(stream); // resolution
    ReadInteger(stream);
    h.ColorsUsed = ReadUInt32(stream);
    ReadUInt32(stream); // important colours
    uint32_t consumed = InfoHeaderBytes;
    if (h.Compression == biBitFields) {
        // The masks follow a 40-byte header, or are its next fields in the later headers.
        if (infoSize == InfoHeaderBytes && stream.Remaining() < 12)
            return Fail(stream, error, "truncated BMP header");
        for (uint32_t& mask : h.Masks)
            mask = ReadUInt32(stream);
        // In headers larger than 40 bytes the masks are part of the header, so they count towards
        // what is skipped below; after a 40-byte header they are extra bytes.
        if (infoSize > InfoHeaderBytes) consumed += 12;
    }
    // Skips the header's remaining fields so the palette starts right after it: a 124-byte header
    // with bit fields skips 124 - 52 = 72 bytes.
    std::vector<uint8_t> rest(infoSize - consumed);
    stream.Read(rest.data(), rest.size());
    return stream.ok();
}

} // namespace

int64_t BmpFileSize(int width, int height) {
    // An empty or negative size writes the two headers only.
    if (width <= 0 || height <= 0) return FileHeaderBytes + InfoHeaderBytes;
    return FileHeaderBytes + InfoHeaderBytes + int64_t(talo::TBitmap::RowStride(width)) * height;
}

bool WriteBmp(TStream& stream, const talo::TBitmap& bitmap) {
    const int width = bitmap.Empty() ? 0 : bitmap.Width();
    const int height = bitmap.Empty() ? 0 : bitmap.Height();
    const int64_t fileSize = BmpFileSize(width, height);
    WriteByte(stream, 'B');
    WriteByte(stream, 'M');
    WriteUInt32(stream, uint32_t(fileSize));
    WriteUInt32(stream, 0);
    WriteUInt32(stream, FileHeaderBytes + InfoHeaderBytes);
    WriteUInt32(stream, InfoHeaderBytes);
    WriteInteger(stream, width);
    WriteInteger(stream, height);
    WriteInt16(stream, 1);  // planes
    WriteInt16(stream, 24); // bits a pixel
    WriteUInt32(stream, biRGB);
    WriteUInt32(stream, uint32_t(fileSize - FileHeaderBytes - InfoHeaderBytes));
    WriteInteger(stream, 0); // resolution
    WriteInteger(stream, 0);
    WriteUInt32(stream, 0); // colours used
    WriteUInt32(stream, 0); // important colours
    // The pixel data goes out as the bitmap holds it, RowStride bytes a row, which is the size
    // BmpFileSize counted.
    return stream.Write(bitmap.Bits(), bitmap.ByteSize());
}

bool ReadBmp(TStream& stream, talo::TBitmap& bitmap, std::string* error) {
    const int64_t start = stream.Position();
    THeader h;
    if (!ReadHeader(stream, h, error)) return false;
    if (!stream.ok()) return Fail(stream, error, "truncated BMP header");

    const int64_t height = std::abs(int64_t(h.Height));
    // Top-down storage is accepted only for uncompressed and bit-field images.
    if (h.Width < 0 || (h.Height < 0 && h.Compression != biRGB && h.Compression != biBitFields))
        return Fail(stream, error, "bad BMP size");
    // Checked before any allocation, with 64-bit arithmetic so the product cannot overflow.
    if (int64_t(h.Width) * height > talo::MaxPicturePixels)
        return Fail(stream, error,
                    "picture of " + std::to_string(h.Width) + " x " + std::to_string(height) +
                        " pixels refused");
    const bool knownKind =
        (h.Compression == biRGB && (h.BitCount == 1 || h.BitCount == 4 || h.BitCount == 8 ||
                                    h.BitCount == 16 || h.BitCount == 24 || h.BitCount == 32)) ||
        (h.Compression == biRLE8 && h.BitCount == 8) ||
        (h.Compression == biRLE4 && h.BitCount == 4) ||
        (h.Compression == biBitFields && (h.BitCount == 16 || h.BitCount == 32));
    if (!knownKind) return Fail(stream, error, "unsupported kind of BMP");

    std::vector<uint32_t> palette;
    if (h.BitCount <= 8) {
        // A colour count of 0 means the full palette for the depth, 256 entries at 8 bits;
        // declared counts above 256 are refused.
        const uint32_t count = h.ColorsUsed ? h.ColorsUsed : 1u << h.BitCount;
        const int entryBytes = h.Core ? 3 : 4;
        if (count > 256 || stream.Remaining() < int64_t(count) * entryBytes)
            return Fail(stream, error, "bad BMP palette");
        palette.resize(count);
        for (uint32_t& colour : palette) {
            uint8_t bgrx[4] = {};
            stream.Read(bgrx, entryBytes);
            colour = bgrx[0] | uint32_t(bgrx[1]) << 8 | uint32_t(bgrx[2]) << 16;
        }
    }

    // Counts everything read so far, palette included, so a pixel offset pointing back into the
    // headers is refused.
    const int64_t headerEnd = stream.Position() - start;
    const bool runLength = h.Compression == biRLE8 || h.Compression == biRLE4;
    // Run-length data has no computable size, so the stored ImageSize is used and must be
    // positive.
    const int64_t pixelBytes =
        runLength ? int64_t(h.ImageSize) : StoredRowBytes(h.Width, h.BitCount) * height;
    if (h.PixelOffset < headerEnd || (runLength && pixelBytes <= 0))
        return Fail(stream, error, "bad BMP layout");
    const int64_t gap = h.PixelOffset - headerEnd;
    if (gap + pixelBytes > stream.Remaining()) return Fail(stream, error, "truncated BMP image");

    // What reading it holds at its peak: the stored rows and the picture; a run-length image,
    // whose few bytes may declare a large picture, as Qt's frame of 4 bytes a pixel and its copy.
    const int64_t pictureBytes = int64_t(talo::TBitmap::RowStride(h.Width)) * height;
    const talo::TDecodingShare share(pixelBytes + pictureBytes +
                                     (runLength ? h.Width * height * 4 : 0));
    talo::TBitmap picture;
    if (runLength) {
        // Run-length images are rare; Qt's reader decodes the exact bytes of this image.
        std::vector<uint8_t> whole(static_cast<size_t>(h.PixelOffset + pixelBytes));
        stream.Seek(start);
        stream.Read(whole.data(), whole.size());
        QImage image;
        if (!stream.ok() || !image.loadFromData(whole.data(), int(whole.size()), "BMP"))
            return Fail(stream, error, "damaged BMP image");
        picture = talo::TBitmap::FromImage(image);
    } else {
        // Skips any bytes between the palette and the declared pixel offset.
        stream.Seek(stream.Position() + gap);
        std::vector<uint8_t> rows(static_cast<size_t>(pixelBytes));
        stream.Read(rows.data(), rows.size());
        if (!stream.ok()) return Fail(stream, error, "truncated BMP image");
        picture.SetSize(h.Width, int(height));
        // A zero width or height leaves an empty picture and nothing to convert.
        if (!picture.Empty()) ConvertRows(h, rows, palette, picture);
    }
    // The caller's bitmap is replaced only here, so every failure above leaves it unchanged.
    bitmap = std::move(picture);
    return true;
}

bool SaveBmpFile(const std::string& path, const talo::TBitmap& bitmap, TSaveKind kind) {
    TSafeFileWriter out(path, kind);
    return WriteBmp(out, bitmap) && out.Commit();
}

bool LoadBmpFile(const std::string& path, talo::TBitmap& bitmap, std::string* error) {
    TStreamReader in(path);
    // An unopenable file is reported without touching the bitmap.
    if (!in.ok()) {
        if (error) *error = "cannot open the file";
        return false;
    }
    return ReadBmp(in, bitmap, error);
}

} // namespace ZonFiles
