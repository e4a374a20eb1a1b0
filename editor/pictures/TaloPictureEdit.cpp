#include "TaloPictureEdit.h"

#include "BmpFile.h"
#include "Log.h"
#include "Paths.h"
#include "ZonStream.h"
#include "ZonGraphic.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using ZonFiles::TRect;

namespace TaloPictureEdit {

namespace {

bool Exists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::path(path), error);
}

bool IsBmpName(const std::string& name) {
    return talo::AsciiUpper(talo::ExtractFileExt(name)) == ".BMP";
}

// Where the first pixel of source row y lands in `result` for a rotation or mirror of a W × H
// picture, and how many bytes on from it each next pixel of the row lands (rows are stored
// bottom-up, so a step down the picture is a stride back). Stepping a pointer keeps a photo of
// tens of megapixels to a fraction of a second.
struct TRowTarget {
    uint8_t* First;
    ptrdiff_t Step;
};
TRowTarget RowTargetOf(talo::TBitmap& result, TTransformKind kind, int y, int w, int h) {
    const ptrdiff_t stride = result.Stride();
    switch (kind) {
    case tkRotateClockwise: // (x, y) to (h - 1 - y, x)
        return {result.ScanLine(0) + 3 * (h - 1 - y), -stride};
    case tkRotateCounterClockwise: // to (y, w - 1 - x)
        return {result.ScanLine(w - 1) + 3 * y, stride};
    case tkRotate180: // to (w - 1 - x, h - 1 - y)
        return {result.ScanLine(h - 1 - y) + 3 * (w - 1), -3};
    case tkMirrorLeftRight: // to (w - 1 - x, y)
        return {result.ScanLine(y) + 3 * (w - 1), -3};
    default: // tkFlipTopBottom: to (x, h - 1 - y)
        return {result.ScanLine(h - 1 - y), 3};
    }
}

} // namespace

talo::TBitmap Transformed(const talo::TBitmap& picture, TTransformKind kind, const TRect& crop) {
    const int w = picture.Width(), h = picture.Height();
    if (picture.Empty()) return {};
    if (kind == tkCrop) {
        const TRect inside{std::max(0, crop.Left), std::max(0, crop.Top), std::min(w, crop.Right),
                           std::min(h, crop.Bottom)};
        if (inside.Width() <= 0 || inside.Height() <= 0) return {};
        talo::TBitmap result(inside.Width(), inside.Height());
        for (int y = 0; y < result.Height(); ++y)
            std::memcpy(result.ScanLine(y), picture.ScanLine(inside.Top + y) + 3 * inside.Left,
                        size_t(3) * result.Width());
        return result;
    }
    if (kind < tkRotateClockwise || kind > tkFlipTopBottom) return picture;
    const bool swapped = kind == tkRotateClockwise || kind == tkRotateCounterClockwise;
    talo::TBitmap result(swapped ? h : w, swapped ? w : h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* source = picture.ScanLine(y);
        const TRowTarget target = RowTargetOf(result, kind, y, w, h);
        uint8_t* to = target.First;
        for (int x = 0; x < w; ++x, source += 3, to += target.Step)
            to[0] = source[0], to[1] = source[1], to[2] = source[2];
    }
    return result;
}

std::optional<TRect> CropOf(int fromX, int fromY, int toX, int toY, const TRect& display, int width,
                            int height) {
    if (display.Width() <= 0 || display.Height() <= 0) return std::nullopt;
    auto pictureX = [&](int x) {
        x = std::clamp(x, display.Left, display.Right);
        return int(int64_t(x - display.Left) * width / display.Width());
    };
    auto pictureY = [&](int y) {
        y = std::clamp(y, display.Top, display.Bottom);
        return int(int64_t(y - display.Top) * height / display.Height());
    };
    TRect crop{pictureX(fromX), pictureY(fromY), pictureX(toX), pictureY(toY)};
    if (crop.Left > crop.Right) std::swap(crop.Left, crop.Right);
    if (crop.Top > crop.Bottom) std::swap(crop.Top, crop.Bottom);
    if (crop.Width() < MinCropPixels || crop.Height() < MinCropPixels) return std::nullopt;
    return crop;
}

namespace {

// `name` + `suffix` beside `path`, fitted to the folder's name limit: a picture whose name is
// at that limit still gets its BMP and its backup.
std::string Beside(const std::string& path, std::string_view name, std::string_view suffix) {
    const fs::path at(path);
    const std::string fitted = talo::FitDerivedName(name, suffix, talo::NameLimitBeside(path));
    return at.has_parent_path() ? (at.parent_path() / fitted).string() : fitted;
}

} // namespace

std::string SaveTargetFor(const std::string& name) {
    if (IsBmpName(name)) return name;
    const std::string file = talo::ExtractFileName(name);
    const std::string stem = file.substr(0, file.size() - talo::ExtractFileExt(file).size());
    std::string target = Beside(name, stem, ".bmp");
    for (int n = 2; Exists(target); ++n)
        target = Beside(name, stem, "(" + std::to_string(n) + ").bmp");
    return target;
}

std::string BackupNameOf(const std::string& bmpName) {
    return Beside(bmpName, talo::ExtractFileName(bmpName), std::string("备份") + ".bmp");
}

namespace {

// Reads the next piece of `in` into `piece`; false at the end or on an error.
bool ReadPiece(ZonFiles::TStreamReader& in, std::vector<char>& piece) {
    constexpr int64_t PieceBytes = int64_t(1) << 20;
    const int64_t count = std::min(PieceBytes, in.Remaining());
    piece.resize(size_t(std::max<int64_t>(count, 0)));
    return count > 0 && in.Read(piece.data(), piece.size()) == piece.size() && in.ok();
}

// A backup that holds fewer bytes than the picture and matches the picture's beginning is a copy
// of it that was cut short (a full disk, a killed program): it protects nothing, and the picture
// still holds every byte of it. Anything else there (a whole copy, an earlier version, a file of
// the user's own) is kept.
bool IsCutShortCopyOf(const std::string& backup, const std::string& picture) {
    ZonFiles::TStreamReader copy(backup), whole(picture);
    if (!copy.ok() || !whole.ok() || copy.Size() >= whole.Size()) return false;
    std::vector<char> a, b;
    while (ReadPiece(copy, a)) {
        if (!ReadPiece(whole, b) || b.size() < a.size() || !std::equal(a.begin(), a.end(), b.begin()))
            return false;
    }
    return copy.ok();
}

// Copies `from` to `to` through the safe writer: `to` appears only once every byte is on disk.
bool CopyWhole(const std::string& from, const std::string& to) {
    ZonFiles::TStreamReader in(from);
    if (!in.ok()) return false;
    ZonFiles::TSafeFileWriter out(to);
    std::vector<char> piece;
    while (out.ok() && ReadPiece(in, piece))
        out.Write(piece.data(), piece.size());
    return in.ok() && in.Remaining() == 0 && out.Commit();
}

// Makes sure the BMP about to be replaced has its backup: false when it has none and none could
// be written, and then the BMP must not be touched.
bool BackUp(const std::string& bmp) {
    const std::string backup = BackupNameOf(bmp);
    if (!Exists(bmp)) return true;
    if (Exists(backup) && !IsCutShortCopyOf(backup, bmp)) return true;
    if (CopyWhole(bmp, backup)) return true;
    talo::LogLine("picture editor: no backup of " + bmp);
    return false;
}

} // namespace

std::string SavePicture(const talo::TBitmap& picture, const std::string& name) {
    const std::string target = SaveTargetFor(name);
    if (!BackUp(target)) return "";
    if (!ZonFiles::SaveBmpFile(target, picture)) {
        talo::LogLine("picture editor: cannot write " + target);
        return "";
    }
    return target;
}

bool TPictureEdit::Load(const std::string& file) {
    const std::string found = talo::FindExistingFile(file);
    if (found.empty()) return false;
    talo::TBitmap picture;
    ZonGraphic::TPictureSize size;
    // At its own size where it fits: an edit must not lower the picture's resolution more than
    // the largest picture the programs hold makes it.
    if (!ZonGraphic::LoadPictureFile(picture, found, size, ZonGraphic::TPictureBuild::MakeOk) ||
        picture.Empty())
        return false;
    LoadedFile = found;
    working_ = std::move(picture);
    undo_.Release(); // nothing of another picture to go back to
    return true;
}

void TPictureEdit::Transform(TTransformKind kind, const TRect& crop) {
    if (working_.Empty()) return;
    talo::TBitmap result = Transformed(working_, kind, crop);
    if (result.Empty()) return;
    Modified = true;
    undo_ = std::move(working_);
    working_ = std::move(result);
}

bool TPictureEdit::Undo() {
    if (undo_.Empty()) return false;
    working_ = std::move(undo_);
    undo_.Release();
    return true;
}

std::string TPictureEdit::Save(const std::string& name) {
    const std::string saved = SavePicture(working_, name);
    if (!saved.empty()) LastSavedFile = saved;
    return saved;
}

} // namespace TaloPictureEdit
