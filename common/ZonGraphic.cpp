#include "ZonGraphic.h"

#include "BmpFile.h"
#include "DecodingAllowance.h"
#include "JpegReader.h"
#include "Log.h"
#include "Paths.h"

#include <QImageReader>

#include <algorithm>
#include <filesystem>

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

std::string SizeText(const QSize& size) {
    return std::to_string(size.width()) + " x " + std::to_string(size.height());
}

// The first frame of a picture that Qt's readers decode (GIF, and the lyric tool's extra kinds),
// as a JPEG is read: refused before anything is allocated when it is larger than
// MaxPicturePixels or than a GIF's bytes can hold, scaled down to CappedSide before it is kept
// when `cap` is set, and decoded under the decoding allowance that decodes share.
bool ReadWithQt(const std::string& path, bool cap, talo::TBitmap& picture, std::string& error) {
    QImageReader reader(QString::fromStdString(path));
    const QSize size = reader.size();
    const int64_t pixels = size.isValid() ? int64_t(size.width()) * size.height() : 0;
    if (pixels > talo::MaxPicturePixels) {
        error = "picture of " + SizeText(size) + " pixels refused";
        return false;
    }
    std::error_code noSize;
    const int64_t bytes = int64_t(std::filesystem::file_size(path, noSize));
    if (reader.format() == "gif" && !noSize && pixels > MostGifPixels(bytes)) {
        error = "picture of " + SizeText(size) + " pixels refused: its " + std::to_string(bytes) +
                " bytes cannot hold it";
        return false;
    }
    // Qt's frame holds 4 bytes a pixel; a picture kept at its size is converted and copied too.
    const bool scaled = cap && pixels > UncappedPixels;
    const talo::TDecodingShare share(pixels * (scaled ? 4 : 10));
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
    talo::TBitmap picture;
    std::string error;
    bool loaded = false;
    if (ext == ".GIF" ||
        (build == TPictureBuild::MakeOk && IsOneOf(ext, {".ICO", ".EMF", ".WMF", ".TIF"}))) {
        // The other kinds are the lyric tool's, uncapped.
        loaded = ReadWithQt(path, cap, picture, error);
        if (loaded && !picture.Empty()) bitmap = std::move(picture);
    } else if (ext == ".JPG" || ext == ".JPEG") {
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
    } else if (ext == ".BMP") {
        loaded = ZonFiles::LoadBmpFile(path, picture, &error);
        if (loaded) AssignScaled(std::move(picture), bitmap, cap);
    } else {
        bitmap.Release();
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
