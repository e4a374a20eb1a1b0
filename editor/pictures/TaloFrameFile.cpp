/*
 * Reads and writes frame and mask files through ZonFiles streams, and checks frame and picture
 * file names. Reads fill a local TFrameFile and copy it to the caller's only on success. Saves go
 * through TSafeFileWriter, which is committed only after every write succeeded.
 */
#include "TaloFrameFile.h"

#include "BmpFile.h"
#include "Paths.h"

#include <algorithm>

namespace TaloFrame {
namespace {

bool Fail(ZonFiles::TStream& stream, std::string* error, const std::string& why) {
    // The stream is marked failed too, so its ok() agrees with the returned false.
    stream.MarkFailed();
    if (error) *error = why;
    return false;
}

bool ExtIsOneOf(const std::string& path, std::initializer_list<const char*> list) {
    const std::string ext = talo::AsciiUpper(talo::ExtractFileExt(path));
    return std::any_of(list.begin(), list.end(), [&](const char* item) { return ext == item; });
}

} // namespace

ZonFiles::TRect NormaliseWindow(const ZonFiles::TRect& window) {
    ZonFiles::TRect result;
    // Example: a stored left of 900 and right of 100 give left 100 and right 800 after ordering
    // and clamping.
    result.Left = std::clamp(std::min(window.Left, window.Right), 0, SpaceWidth);
    result.Right = std::clamp(std::max(window.Left, window.Right), 0, SpaceWidth);
    result.Top = std::clamp(std::min(window.Top, window.Bottom), 0, SpaceHeight);
    result.Bottom = std::clamp(std::max(window.Top, window.Bottom), 0, SpaceHeight);
    // Corners that meet after clamping (width or height 0) give the whole space.
    if (result.Width() <= 0 || result.Height() <= 0) return WholeSpace();
    return result;
}

bool IsFrameFileName(const std::string& path) {
    return ExtIsOneOf(path, {".HFM", ".SFM", ".HO", ".SO"});
}

bool IsPictureFileName(const std::string& path) {
    return ExtIsOneOf(path, {".BMP", ".JPG", ".GIF", ".JPEG"});
}

bool ReadFrameFile(ZonFiles::TStream& stream, TFrameFile& frame, bool withPicture,
                   std::string* error) {
    // The window and the whole mask must be present before anything is read.
    if (stream.Remaining() < HeadBytes) return Fail(stream, error, "frame file too short");
    TFrameFile read;
    ZonFiles::TRect stored;
    ZonFiles::ReadRect(stream, stored);
    read.Window = NormaliseWindow(stored);
    // The mask is read straight into the vector, which is already MaskBytes long.
    stream.Read(read.Mask.data(), MaskBytes);
    if (!stream.ok()) return Fail(stream, error, "frame file too short");
    // A mask file ends here; a frame file's picture follows.
    if (withPicture && stream.Remaining() > 0 && !ZonFiles::ReadBmp(stream, read.Picture, error))
        return false;
    frame = std::move(read);
    return true;
}

bool LoadFrameFile(const std::string& path, TFrameFile& frame, bool withPicture,
                   std::string* error) {
    ZonFiles::TStreamReader in(path);
    if (!in.ok()) {
        if (error) *error = "cannot open the file";
        return false;
    }
    return ReadFrameFile(in, frame, withPicture, error);
}

bool WriteFrameFile(ZonFiles::TStream& stream, const TFrameFile& frame) {
    // A mask of any other size would not fill the fixed 600 rows of 800.
    if (frame.Mask.size() != MaskBytes) {
        stream.MarkFailed();
        return false;
    }
    ZonFiles::WriteRect(stream, frame.Window);
    stream.Write(frame.Mask.data(), MaskBytes);
    if (!frame.Picture.Empty()) ZonFiles::WriteBmp(stream, frame.Picture);
    return stream.ok();
}

bool SaveFrameFile(const std::string& path, const TFrameFile& frame) {
    ZonFiles::TSafeFileWriter out(path);
    // The && stops at a failed write, so the writer is committed only after every write succeeded.
    return WriteFrameFile(out, frame) && out.Commit();
}

} // namespace TaloFrame
