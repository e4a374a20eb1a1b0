/*
 * Composes a photo into a frame in the 800 × 600 space. LoadFrame fills frame_ and mask_ and
 * returns the frame's window. LoadPhoto takes photo_, decoded ahead by DecodeAhead or decoded at
 * once. PlacePhoto fits it into FrameWindow on the background in placed_ and records PlacedRect,
 * and Mix then blends frame_ and placed_ through the mask into result_, so these calls go in that
 * order. Decoding and whole compositions can be spread over threads, each composing thread with
 * its own mixer, while DrawFrameInto and WriteFrameRect work on frame files directly.
 */
#include "TaloMixer.h"

#include "BmpFile.h"
#include "Log.h"
#include "Paths.h"
#include "TaloPublic.h"
#include "WindowWait.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <sched.h>
#include <thread>

using TaloFrame::SpaceHeight;
using TaloFrame::SpaceWidth;
using ZonFiles::TRect;

TFormMixer* FormMixer = nullptr;

namespace {

// The window in rows counted from the bottom of the space.
TRect FromBottom(const TRect& r) {
    // Example: top 100 and bottom 200 in top-down rows become top 400 and bottom 500 counted from
    // the bottom, the order of the mask's rows.
    return {r.Left, SpaceHeight - r.Bottom, r.Right, SpaceHeight - r.Top};
}

} // namespace

// All bitmaps have the space size, and the mask starts at 0 everywhere, which shows the photo.
TFormMixer::TFormMixer()
    : frame_(SpaceWidth, SpaceHeight), placed_(SpaceWidth, SpaceHeight),
      result_(SpaceWidth, SpaceHeight), mask_(TaloFrame::MaskBytes, 0) {}

ZonFiles::TRect TFormMixer::LoadFrame(const std::string& file, int mode) {
    const TRect whole = TaloFrame::WholeSpace();
    const std::string path = file.empty() ? std::string() : talo::FindExistingFile(file);
    // With no file, or none found, nothing is loaded and the whole space is the window.
    if (path.empty()) return whole;
    // In picture mode a plain picture serves as the frame picture; the mask is left as it was and
    // the whole space is returned.
    if (mode == fmPicture && TaloFrame::IsPictureFileName(path)) {
        LoadPictureFrame(path);
        return whole;
    }
    TaloFrame::TFrameFile frame;
    std::string error;
    const bool withPicture = mode == fmPicture || mode == fmComplete;
    if (!TaloFrame::LoadFrameFile(path, frame, withPicture, &error)) {
        talo::LogLine("frame not loaded: " + path + ": " + error);
        return whole;
    }
    // Picture mode replaces only the frame picture and keeps the old mask.
    if (mode != fmPicture) mask_ = std::move(frame.Mask);
    if (withPicture && !frame.Picture.Empty()) talo::StretchDraw(frame_, frame.Picture);
    // This is the stored window, already normalised by the reader.
    return frame.Window;
}

bool TFormMixer::LoadPictureFrame(const std::string& file) {
    const std::string path = talo::FindExistingFile(file);
    if (path.empty()) return false;
    // Preset to the space, so a large JPEG is decoded at a reduced scale.
    talo::TBitmap picture(SpaceWidth, SpaceHeight);
    ZonGraphic::TPictureSize size;
    if (!ZonGraphic::LoadPictureFile(picture, path, size) || picture.Empty()) return false;
    talo::StretchDraw(frame_, picture);
    // The picture is also drawn into result_, so the frame shows before any photo is mixed.
    talo::StretchDraw(result_, picture);
    return true;
}

namespace {

// The cores this process may run on: fewer than the machine has when it is pinned to some, and
// more threads than that would only hold more pictures in memory at once.
size_t UsableCores() {
    cpu_set_t cores;
    // This counts the cores in the affinity mask, or the machine's count if that call fails.
    if (::sched_getaffinity(0, sizeof(cores), &cores) == 0) return size_t(CPU_COUNT(&cores));
    return std::thread::hardware_concurrency();
}

// Runs work(i) for every i below `count` on up to one thread a core; `work` is made once a thread
// by makeWork, so each thread may hold state of its own. This thread is one of them, unless it
// is a window's that redraws while it waits: then it waits showing how far the work is.
template <class TMakeWork> void SpreadOverCores(size_t count, TMakeWork makeWork) {
    std::atomic<size_t> next{0}, finished{0};
    auto worker = [&] {
        auto work = makeWork();
        // The atomic counter hands out each index to exactly one thread.
        for (size_t i = next++; i < count; i = next++) {
            work(i);
            ++finished;
        }
    };
    const size_t cores = std::max<size_t>(1, UsableCores());
    const bool besideTheWindow = talo::WindowRedrawsWhileWaiting();
    std::vector<std::jthread> workers;
    // With a redrawing window every worker is a new thread and this thread only waits. Otherwise
    // this thread is the first worker, so threads start at 1: 8 cores and 3 items give 2 extra
    // threads.
    for (size_t i = besideTheWindow ? 0 : 1; i < std::min(cores, count); ++i)
        workers.emplace_back(worker);
    if (!besideTheWindow) {
        worker();
        // The jthreads join when workers goes out of scope, so this return waits for all of them.
        return;
    }
    talo::WaitForWork([&] { return finished == count; }, [&] { return int(finished); }, int(count));
}

bool DecodePhoto(const std::string& file, talo::TBitmap& photo) {
    // The photo is emptied first, so a failed decode leaves no old photo behind.
    photo.Release();
    ZonGraphic::TPictureSize size;
    return ZonGraphic::LoadPictureFile(photo, file, size) && !photo.Empty();
}

} // namespace

bool TFormMixer::DecodeBesideTheWindow(const std::string& file, talo::TBitmap& picture) {
    bool loaded = false;
    talo::RunBesideTheWindow([&] { loaded = DecodePhoto(file, picture); });
    return loaded;
}

bool TFormMixer::LoadPhoto(const std::string& file) {
    // The lookup uses the found path, the key DecodeAhead stores under.
    auto ahead = decodedAhead_.find(talo::FindExistingFile(file));
    if (ahead == decodedAhead_.end()) return DecodeBesideTheWindow(file, photo_);
    const bool loaded = ahead->second.Loaded;
    photo_ = std::move(ahead->second.Photo);
    // Each decoded photo is used once and then leaves the cache.
    decodedAhead_.erase(ahead);
    return loaded;
}

void TFormMixer::DecodeAhead(const std::vector<std::string>& files) {
    std::vector<std::string> paths;
    for (const std::string& file : files) {
        std::string path = talo::FindExistingFile(file);
        // Missing files, paths already decoded and repeats in the list are skipped.
        if (!path.empty() && !decodedAhead_.contains(path) &&
            std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(std::move(path));
    }
    // There is one slot per path, sized before the threads start, so each thread writes only its
    // own slot.
    std::vector<TDecoded> decoded(paths.size());
    SpreadOverCores(paths.size(), [&] {
        return [&](size_t i) { decoded[i].Loaded = DecodePhoto(paths[i], decoded[i].Photo); };
    });
    // Results move into the map on this thread, after all the work has finished.
    for (size_t i = 0; i < paths.size(); ++i)
        decodedAhead_[paths[i]] = std::move(decoded[i]);
}

void TFormMixer::ComposeSideBySide(size_t count,
                                   const std::function<void(TFormMixer&, size_t)>& compose) {
    SpreadOverCores(count, [&] {
        // Each thread gets a mixer of its own, so compositions share no bitmaps.
        return [&compose, mixer = std::make_unique<TFormMixer>()](size_t i) { compose(*mixer, i); };
    });
}

ZonFiles::TRect TFormMixer::PlacePhoto() {
    placed_.Fill(TaloPublic::BackColor);
    const int64_t W = photo_.Width(), H = photo_.Height();
    const int64_t a = FrameWindow.Width(), c = FrameWindow.Height();
    if (W <= 0 || H <= 0 || a <= 0 || c <= 0) {
        // Nothing to fit, or nowhere to fit it: the window shows the background.
        PlacedRect = FromBottom(FrameWindow);
        return FrameWindow;
    }
    int64_t e, p;
    // The aspect ratios decide the fit: a wider window fits the photo's height, a taller one its
    // width. Example: window 400 × 300, photo 1600 × 900, 1.33 < 1.78, so e = 400 and p = 400 ×
    // 900 / 1600 = 225, placed (300 − 225) / 2 = 37 below the window top.
    if (double(a) / double(c) >= double(W) / double(H)) {
        p = c;
        e = c * W / H;
    } else {
        e = a;
        p = a * H / W;
    }
    int64_t x = (a - e) / 2 + FrameWindow.Left;
    int64_t y = (c - p) / 2 + FrameWindow.Top;
    const TRect placed{int32_t(x), int32_t(y), int32_t(x + e), int32_t(y + p)};

    // Clip to the space; each cut drops one source line more than the truncated share.
    int64_t sx = 0, sy = 0, sw = W, sh = H;
    if (y < 0 && p > 0) {
        // Example: y = −10, p = 225, H = 900 give cut = 900 × 10 / 225 = 40, so source rows from
        // 41 on are drawn into 215 rows from the top.
        const int64_t cut = H * -y / p;
        sy += cut + 1, sh -= cut + 1;
        p += y, y = 0;
    }
    if (p > 0 && SpaceHeight - y < p) {
        // The part below the space is cut the same way, measured against the source rows left
        // after the top cut.
        const int64_t cut = (y + p - SpaceHeight) * sh / p;
        sh -= cut + 1;
        p = SpaceHeight - y;
    }
    if (x < 0 && e > 0) {
        const int64_t cut = W * -x / e;
        sx += cut + 1, sw -= cut + 1;
        e += x, x = 0;
    }
    if (e > 0 && SpaceWidth - x < e) {
        const int64_t cut = (e - (SpaceWidth - x)) * sw / e;
        sw -= cut + 1;
        e = SpaceWidth - x;
    }
    if (e <= 0 || p <= 0 || sw <= 0 || sh <= 0) {
        // Right below left marks the empty rect that Mix skips.
        PlacedRect = {0, 0, -1, -1}; // the photo lies outside the space
        // The unclipped placement is returned even when nothing is drawn.
        return placed;
    }
    talo::StretchDraw(placed_, QRect(int(x), int(y), int(e), int(p)), photo_,
                      QRect(int(sx), int(sy), int(sw), int(sh)));
    // The rect is stored in rows counted from the bottom, like the mask.
    PlacedRect = {int32_t(x), int32_t(SpaceHeight - y - p), int32_t(x + e),
                  int32_t(SpaceHeight - y)};
    return placed;
}

void TFormMixer::Mix() {
    result_ = frame_;
    // With no placed photo, the result is the frame alone.
    if (PlacedRect.Right < PlacedRect.Left || PlacedRect.Bottom < PlacedRect.Top) return;
    // Bounds are clamped into the space, and both ends of each range are blended.
    const int left = std::clamp(PlacedRect.Left, 0, SpaceWidth - 1);
    const int right = std::clamp(PlacedRect.Right, 0, SpaceWidth - 1);
    const int top = std::clamp(PlacedRect.Top, 0, SpaceHeight - 1);
    const int bottom = std::clamp(PlacedRect.Bottom, 0, SpaceHeight - 1);
    for (int row = top; row <= bottom; ++row) {
        // Row indexes the mask, bottom row first, in the same count as PlacedRect.
        const uint8_t* m = mask_.data() + size_t(row) * SpaceWidth;
        const uint8_t* A = frame_.Row(row);
        const uint8_t* B = placed_.Row(row);
        uint8_t* C = result_.Row(row);
        // Mask 255 takes the frame and 0 the photo. Example: m = 128, frame 200, photo 100 give
        // 100 + 49 = 149.
        for (int j = left; j <= right; ++j)
            for (int k = j * 3; k < j * 3 + 3; ++k)
                C[k] = uint8_t(m[j] * A[k] / 255 + (255 - m[j]) * B[k] / 255);
    }
}

bool TFormMixer::WriteFrameRect(const std::string& file, const ZonFiles::TRect& window) {
    // Only frame and mask file names are rewritten.
    if (!TaloFrame::IsFrameFileName(file)) return false;
    const std::string path = talo::FindExistingFile(file);
    if (path.empty()) return false;
    ZonFiles::TStreamReader in(path);
    // The whole file is read into memory first, because the same path is then written over.
    std::vector<uint8_t> bytes(size_t(std::max<int64_t>(in.Size(), 0)));
    in.Read(bytes.data(), bytes.size());
    // Fewer than 16 bytes cannot hold the window.
    if (!in.ok() || bytes.size() < 16) {
        talo::LogLine("frame window not saved: " + path + ": not a frame file");
        return false;
    }
    // The whole file goes through a temporary copy, so a failed write leaves it as it was.
    ZonFiles::TSafeFileWriter out(path);
    ZonFiles::WriteRect(out, window);
    // Everything after the window, the mask and any picture, is copied unchanged.
    out.Write(bytes.data() + 16, bytes.size() - 16);
    if (!out.Commit()) {
        talo::LogLine("frame window not saved: " + path + ": cannot write the file");
        return false;
    }
    return true;
}

ZonGraphic::TPictureSize TFormMixer::DrawFrameInto(talo::TBitmap& bitmap, const std::string& file,
                                                   int mode) {
    const std::string path = talo::FindExistingFile(file);
    if (path.empty()) return {};
    // In picture mode a plain picture is drawn whole with no mask, and its own size is returned.
    if (mode == fmPicture && TaloFrame::IsPictureFileName(path)) {
        talo::TBitmap picture;
        ZonGraphic::TPictureSize size;
        if (!ZonGraphic::LoadPictureFile(picture, path, size)) return {};
        talo::StretchDraw(bitmap, picture);
        return size;
    }
    TaloFrame::TFrameFile frame;
    std::string error;
    const bool withPicture = mode == fmPicture || mode == fmComplete;
    if (!TaloFrame::LoadFrameFile(path, frame, withPicture, &error)) {
        talo::LogLine("frame not loaded: " + path + ": " + error);
        return {};
    }
    // Without a frame picture the preview is white, so the mask darkens it.
    if (withPicture && !frame.Picture.Empty())
        talo::StretchDraw(bitmap, frame.Picture);
    else
        bitmap.Fill(0xFFFFFF);
    const int w = bitmap.Width(), h = bitmap.Height();
    for (int row = 0; row < h; ++row) {
        // The mask is sampled at the nearest lower point, so a bitmap 300 rows high reads every
        // second mask row.
        const uint8_t* maskRow =
            frame.Mask.data() + size_t(int64_t(SpaceHeight) * row / h) * SpaceWidth;
        uint8_t* p = bitmap.Row(row);
        for (int column = 0; column < w; ++column, p += 3) {
            const unsigned m = maskRow[int64_t(SpaceWidth) * column / w];
            // Mask 255 marks the frame picture, which stays as it is.
            if (m == 255) continue;
            // Each value is scaled by m / 255 and rounded to nearest: m = 128 and value 200 give
            // (51200 + 255) / 510 = 100, and m = 0 gives black.
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t((2 * m * p[k] + 255) / 510); // rounded
        }
    }
    // This is the size of the window the frame holds, not of the bitmap.
    return {frame.Window.Width(), frame.Window.Height()};
}
