#include "ZonGraphic.h"

#include "BmpFile.h"
#include "DecodingAllowance.h"
#include "JpegReader.h"
#include "Log.h"
#include "Paths.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

namespace ZonGraphic {
namespace {

template <typename ByteOp> uint32_t PerByte(uint32_t a, uint32_t b, ByteOp op) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint8_t x = static_cast<uint8_t>(a >> shift);
        uint8_t y = static_cast<uint8_t>(b >> shift);
        result |= static_cast<uint32_t>(op(x, y)) << shift;
    }
    return result;
}

} // namespace

uint8_t AddByte(uint8_t a, uint8_t b) {
    return a + b > 255 ? 255 : static_cast<uint8_t>(a + b);
}

uint8_t SubByte(uint8_t a, uint8_t b) {
    return a < b ? 0 : static_cast<uint8_t>(a - b);
}

uint32_t AddColor(uint32_t a, uint32_t b) {
    return PerByte(a, b, AddByte);
}

uint32_t SubColor(uint32_t a, uint32_t b) {
    return PerByte(a, b, SubByte);
}

uint8_t ThresholdByte(uint8_t value) {
    return value > 135 ? 0 : 255;
}

uint32_t ThresholdColor(uint32_t color) {
    uint32_t result = color & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        result |= static_cast<uint32_t>(ThresholdByte(static_cast<uint8_t>(color >> shift)))
                  << shift;
    return result;
}

uint32_t SwapRB(uint32_t color) {
    return (color & 0xFF00FF00u) | ((color & 0xFFu) << 16) | ((color >> 16) & 0xFFu);
}

int AlignWidth4(int value) {
    return (value + 3) / 4 * 4;
}

} // namespace ZonGraphic

// ---- Pictures ----

namespace ZonGraphic {
namespace {

bool IsOneOf(const std::string& ext, std::initializer_list<const char*> list) {
    for (const char* item : list)
        if (ext == item) return true;
    return false;
}

// What a GIF's bytes can hold at most: each code of its picture data takes at least 3 bits and
// stands for at most 4096 pixels, the longest string its code table keeps.
int64_t MostGifPixels(int64_t fileBytes) {
    return fileBytes * 8 / 3 * 4096;
}

// The part of a GIF's screen that no frame covers is filled, not decoded, and encoders write
// small frames on a larger screen (a sprite cropped out of a transparent canvas): a screen up to
// this size is read whatever the bytes hold, at the cost of filling it.
constexpr int64_t FilledGifPixels = 4096 * 4096;

std::string SizeText(int64_t width, int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// What Qt's GIF decoder allocates to read a file's first frame: a canvas of the logical screen
// the header declares, whatever size the frame has (a side the screen leaves at 0 is the frame's
// far edge), and a second store of the frame's part of the canvas when the canvas is to be
// restored after the frame is shown.
struct TGifCanvas {
    int64_t Width = 0, Height = 0;
    int64_t RestoredPixels = 0;
};

// Walks a GIF's blocks up to its first frame as Qt's decoder does; nothing when the file ends or
// goes wrong before that frame, which leaves its canvas unknown.
std::optional<TGifCanvas> ReadGifCanvas(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    uint8_t head[13];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
    auto word = [](const uint8_t* at) { return int64_t(at[0] | at[1] << 8); };
    int64_t width = word(head + 6), height = word(head + 8);
    if (head[10] & 0x80) in.seekg(3 * (2 << (head[10] & 7)), std::ios::cur); // colour table
    // A run of data blocks, each led by its length, up to an empty one.
    auto skipBlocks = [&] {
        for (int length = in.get(); length > 0; length = in.get())
            in.seekg(length, std::ios::cur);
        return bool(in);
    };
    bool restored = false;
    for (;;) {
        const int introducer = in.get();
        if (introducer == 0x2C) break;
        if (introducer != 0x21) return std::nullopt; // the end, or not a block at all
        const int label = in.get();
        if (label == 0xF9 || label == 0xFF) {
            // Qt reads the first block of these whatever its length, then a run of blocks.
            const int length = in.get();
            const int first = length > 0 ? in.get() : -1;
            if (length > 1) in.seekg(length - 1, std::ios::cur);
            // An empty control block leaves Qt's disposal undefined: counted as a restore.
            if (label == 0xF9) restored = length == 0 || ((first >> 2) & 7) == 3;
        }
        if (!in || !skipBlocks()) return std::nullopt;
    }
    uint8_t frame[9];
    if (!in.read(reinterpret_cast<char*>(frame), sizeof frame)) return std::nullopt;
    const int64_t left = word(frame), top = word(frame + 2);
    const int64_t frameWidth = word(frame + 4), frameHeight = word(frame + 6);
    // Qt takes the frame's extent for a screen side that is 0 or past ten times the frame's.
    if (width / 10 > std::max<int64_t>(frameWidth, 16384) || width == 0) width = left + frameWidth;
    if (height / 10 > std::max<int64_t>(frameHeight, 16384) || height == 0)
        height = top + frameHeight;
    // The frame's rows and columns within the canvas, at least one of each.
    auto inside = [](int64_t from, int64_t length, int64_t side) {
        const int64_t last = std::max<int64_t>(0, std::min(from + length, side) - 1);
        return std::max<int64_t>(1, std::min(side - 1, last) - std::min(side - 1, from) + 1);
    };
    const int64_t restoredPixels =
        restored ? inside(left, frameWidth, width) * inside(top, frameHeight, height) : 0;
    return TGifCanvas{width, height, restoredPixels};
}

// The kinds of picture the loader reads, as a file's first bytes show them.
enum class TPictureContent { Unknown, Jpeg, Bmp, Gif, Icon };

TPictureContent ContentOf(const std::string& path) {
    char head[6] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(head, sizeof head);
    const std::string_view bytes(head, size_t(in.gcount()));
    if (bytes.starts_with("\xFF\xD8")) return TPictureContent::Jpeg;
    if (bytes.starts_with("BM")) return TPictureContent::Bmp;
    if (bytes == "GIF87a" || bytes == "GIF89a") return TPictureContent::Gif;
    if (bytes.starts_with(std::string_view("\0\0\1\0", 4))) return TPictureContent::Icon;
    return TPictureContent::Unknown;
}

// The first frame of a picture that Qt's readers decode (GIF, and the lyric tool's icons), as a
// JPEG is read: refused before anything is allocated when it is larger than MaxPicturePixels or
// than a GIF's bytes can hold, scaled down to CappedSide before it is kept when `cap` is set, and
// decoded under the decoding allowance that decodes share. A GIF is measured by the canvas its
// decoder allocates, which may be far larger than its first frame. The reader is the one of
// `format`, the kind the content shows, whatever the file's name says: Qt would pick its reader
// by the name, and its GIF reader reads any bytes it is given as a GIF.
bool ReadWithQt(const std::string& path, const char* format, bool cap, talo::TBitmap& picture,
                std::string& error) {
    const bool gif = std::string_view(format) == "gif";
    // Opened by its bytes: a name that is not UTF-8 (a GBK system's) does not survive QString.
    QFile file;
    std::FILE* handle = std::fopen(path.c_str(), "rb");
    if (!handle || !file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (handle) std::fclose(handle);
        error = "cannot open the file";
        return false;
    }
    QImageReader reader(&file, format);
    reader.setDecideFormatFromContent(false);
    int64_t width = 0, height = 0, restorePixels = 0;
    if (gif) {
        const std::optional<TGifCanvas> canvas = ReadGifCanvas(path);
        if (!canvas || canvas->Width == 0 || canvas->Height == 0) {
            error = "GIF refused: no picture size can be read from it";
            return false;
        }
        width = canvas->Width, height = canvas->Height;
        restorePixels = canvas->RestoredPixels;
    } else if (const QSize size = reader.size(); size.isValid()) {
        width = size.width(), height = size.height();
    } else {
        error = "picture refused: no picture size can be read from it";
        return false;
    }
    const int64_t pixels = width * height;
    if (pixels > talo::MaxPicturePixels) {
        error = "picture of " + SizeText(width, height) + " pixels refused";
        return false;
    }
    std::error_code noSize;
    const int64_t bytes = int64_t(std::filesystem::file_size(path, noSize));
    if (gif && !noSize && pixels > std::max(MostGifPixels(bytes), FilledGifPixels)) {
        error = "picture of " + SizeText(width, height) + " pixels refused: its " +
                std::to_string(bytes) + " bytes cannot hold it";
        return false;
    }
    // Qt's frame holds 4 bytes a pixel; a picture kept at its size is converted and copied too.
    const bool scaled = cap && pixels > UncappedPixels;
    const talo::TDecodingShare share(pixels * (scaled ? 4 : 10) + restorePixels * 4);
    reader.setAllocationLimit(int(talo::MaxPicturePixels * 4 >> 20) + 1); // MB; Qt's is lower
    QImage image;
    if (!reader.read(&image)) {
        error = reader.errorString().toStdString();
        return false;
    }
    if (scaled) {
        const TPictureSize kept = CappedSize(image.width(), image.height());
        image =
            image.scaled(kept.Width, kept.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    picture = talo::TBitmap::FromImage(image);
    return true;
}

} // namespace

ZonFiles::TRect FitRect(const ZonFiles::TRect& target, const ZonFiles::TRect& source) {
    const int W = target.Width(), H = target.Height();
    const int w = source.Width(), h = source.Height();
    if (W == 0 || H == 0 || w == 0 || h == 0) return target;
    ZonFiles::TRect result = target;
    if (double(W) / H >= double(w) / h) {
        const int width = int(int64_t(w) * H / h);
        result.Left = target.Left + (W - width) / 2;
        result.Right = result.Left + width;
    } else {
        const int height = int(int64_t(h) * W / w);
        result.Top = target.Top + (H - height) / 2;
        result.Bottom = result.Top + height;
    }
    return result;
}

TPictureSize CappedSize(int width, int height) {
    if (height < width) return {CappedSide, int(int64_t(CappedSide) * height / width)};
    return {int(int64_t(CappedSide) * width / height), CappedSide};
}

void AssignScaled(talo::TBitmap picture, talo::TBitmap& bitmap, bool cap) {
    if (picture.Empty()) {
        bitmap.Release();
        return;
    }
    const int w = picture.Width(), h = picture.Height();
    if (!cap || int64_t(w) * h < UncappedPixels + 1) {
        bitmap = std::move(picture);
        return;
    }
    const TPictureSize kept = CappedSize(w, h);
    talo::TBitmap scaled(kept.Width, kept.Height);
    talo::StretchDraw(scaled, picture);
    bitmap = std::move(scaled);
}

int JpegReduction(int pictureWidth, int pictureHeight, int wantedWidth, int wantedHeight) {
    auto halvings = [](int stored, int wanted) {
        if (wanted <= 0) return 0;
        int count = 0;
        while (count < 6 && stored / 2 >= wanted) {
            stored /= 2;
            ++count;
        }
        return count;
    };
    return std::min(halvings(pictureWidth, wantedWidth), halvings(pictureHeight, wantedHeight));
}

int CappedJpegReduction(int pictureWidth, int pictureHeight) {
    int k = 0;
    while (k < 6) {
        const int64_t denominator = int64_t(2) << k; // the decoder rounds sizes up
        const int64_t w = (pictureWidth + denominator - 1) / denominator;
        const int64_t h = (pictureHeight + denominator - 1) / denominator;
        if (w * h <= UncappedPixels || std::max(w, h) < CappedSide) break;
        ++k;
    }
    return k;
}

int FittingJpegReduction(int pictureWidth, int pictureHeight) {
    int k = 0;
    for (; k < 6; ++k) {
        const int64_t denominator = int64_t(1) << k; // the decoder rounds sizes up
        const int64_t w = (pictureWidth + denominator - 1) / denominator;
        const int64_t h = (pictureHeight + denominator - 1) / denominator;
        if (w * h <= talo::MaxPicturePixels) break;
    }
    return k;
}

bool LoadPictureFile(talo::TBitmap& bitmap, const std::string& fileName, TPictureSize& size,
                     TPictureBuild build, TPictureSize* decoded) {
    const std::string path = talo::FindExistingFile(fileName);
    if (path.empty()) {
        bitmap.Release();
        size = {};
        return false;
    }
    const bool cap = build == TPictureBuild::Editor;
    const std::string ext = talo::AsciiUpper(talo::ExtractFileExt(path));
    // The name says whether the file is offered as a picture; its content says how it is read.
    if (!IsOneOf(ext, {".GIF", ".JPG", ".JPEG", ".BMP"}) &&
        !(build == TPictureBuild::MakeOk && IsOneOf(ext, {".ICO", ".EMF", ".WMF", ".TIF"}))) {
        bitmap.Release();
        size = {};
        return false;
    }
    talo::TBitmap picture;
    std::string error;
    bool loaded = false;
    const TPictureContent content = ContentOf(path);
    switch (content) {
    case TPictureContent::Jpeg: {
        const int wantedWidth = bitmap.Width(), wantedHeight = bitmap.Height();
        auto reduction = [&](int w, int h) {
            if (wantedWidth > 0 && wantedHeight > 0)
                return JpegReduction(w, h, wantedWidth, wantedHeight);
            return cap ? CappedJpegReduction(w, h) : FittingJpegReduction(w, h);
        };
        const talo::TJpegResult result = talo::DecodeJpegFile(path, reduction, picture);
        loaded = result.Ok;
        error = result.Error;
        if (loaded && decoded) *decoded = {picture.Width(), picture.Height()};
        if (loaded && !picture.Empty()) AssignScaled(std::move(picture), bitmap, cap);
        break;
    }
    case TPictureContent::Bmp:
        loaded = ZonFiles::LoadBmpFile(path, picture, &error);
        if (loaded) AssignScaled(std::move(picture), bitmap, cap);
        break;
    case TPictureContent::Gif:
    case TPictureContent::Icon: {
        const bool gif = content == TPictureContent::Gif;
        if (!gif && build != TPictureBuild::MakeOk) {
            error = "an icon is not read here";
            break;
        }
        loaded = ReadWithQt(path, gif ? "gif" : "ico", cap, picture, error);
        if (loaded && !picture.Empty()) bitmap = std::move(picture);
        break;
    }
    case TPictureContent::Unknown:
        error = "its content is not a picture of a kind read here";
        break;
    }
    if (!loaded && !error.empty()) talo::LogLine("picture not loaded: " + path + ": " + error);
    size = {bitmap.Width(), bitmap.Height()};
    return loaded;
}

bool CreateDIBCanvas(int& width, int height, talo::TBitmap& canvas) {
    width = AlignWidth4(width);
    canvas.SetSize(width, height);
    return true;
}

void FreeDIBCanvas(talo::TBitmap& canvas) {
    canvas.Release();
}

} // namespace ZonGraphic
