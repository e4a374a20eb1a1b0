// The frame mixer: composes a photo with a frame in the fixed 800 × 600 space. The photo is
// fitted into the frame's window over the background colour (surface B), the frame picture
// (surface A) is laid over it by the mask, and the result is surface C. The picture items of
// the timeline compose through it; the media browser draws previews of frame files with it.
#pragma once

#include "Bitmap.h"
#include "TaloFrameFile.h"
#include "ZonFiles.h"
#include "ZonGraphic.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

class TFormMixer {
public:
    // What LoadFrame and DrawFrameInto take from a file.
    enum TFrameMode {
        fmMask = 0,     // a frame file's window and mask
        fmPicture = 1,  // a plain picture as the frame picture, or only a frame file's picture
        fmComplete = 2, // a frame file's window, mask and picture
    };

    TFormMixer();

    // Reads `file` as the mode says into the mask and surface A; the result is the file's window
    // (normalised), or the whole space when no window was read. A missing, short or damaged
    // file changes nothing.
    ZonFiles::TRect LoadFrame(const std::string& file, int mode);
    // A plain picture stretched to the space onto surfaces A and C; false when none loaded.
    bool LoadPictureFrame(const std::string& file);
    // The photo at its own size (large pictures capped at 800 pixels); empty when not loaded.
    // A photo decoded beforehand by DecodeAhead is taken from there; another one is decoded as
    // DecodeAhead does, the window redrawing while it waits.
    bool LoadPhoto(const std::string& file);
    // A user's picture at its own size as LoadPhoto reads it, decoded beside the window where the
    // window's thread redraws while it waits.
    static bool DecodeBesideTheWindow(const std::string& file, talo::TBitmap& picture);
    // Decodes the photos of `files` side by side, on up to one thread a core and as far as the
    // JPEG reader's shared memory allowance lets them (large photos wait for each other; the
    // window redraws and shows how far they are where its thread waits so), and
    // keeps them until LoadPhoto takes them or ForgetDecodedAhead drops them: the photos of a
    // drop are then composed one after another without waiting for each decode.
    void DecodeAhead(const std::vector<std::string>& files);
    void ForgetDecodedAhead() { decodedAhead_.clear(); }
    // The loaded photo handed out, or another one handed in, so that a photo loaded here can be
    // composed on another mixer.
    talo::TBitmap TakePhoto() { return std::move(photo_); }
    void SetPhoto(talo::TBitmap photo) { photo_ = std::move(photo); }
    // Runs compose(mixer, i) for every i below `count` on up to one thread a core, each thread
    // with a mixer of its own, and returns when all are done: pictures compose side by side
    // without sharing surfaces (and beside the window, as DecodeAhead decodes).
    static void ComposeSideBySide(size_t count,
                                  const std::function<void(TFormMixer&, size_t)>& compose);
    // Fits the photo into FrameWindow over BackColor on surface B and sets PlacedRect. Result:
    // where the photo went (top-down, before clipping to the space). Without a photo or with an
    // empty window nothing is placed, B shows the background and the result is the window.
    ZonFiles::TRect PlacePhoto();
    // C := A, then inside PlacedRect each byte m × A / 255 + (255 − m) × B / 255 by the mask.
    void Mix();
    void CopyResultTo(talo::TBitmap& bitmap) const { talo::StretchDraw(bitmap, result_); }
    void CopyPhotoTo(talo::TBitmap& bitmap) const { talo::StretchDraw(bitmap, placed_); }

    // Rewrites the window at the start of a frame file (.Ho, .So, .Hfm, .Sfm), the rest kept.
    // False, with the file unchanged, for another kind, a missing file or a failed write.
    static bool WriteFrameRect(const std::string& file, const ZonFiles::TRect& window);
    // A preview of a frame file or picture over the whole of `bitmap`: the frame picture (mode
    // 1 or 2) or white, darkened by the mask. Result: the window's size, or the picture's size;
    // (0, 0) when nothing was read.
    static ZonGraphic::TPictureSize DrawFrameInto(talo::TBitmap& bitmap, const std::string& file,
                                                  int mode);

    // Set by the caller before placing (top-down, right and bottom exclusive).
    ZonFiles::TRect FrameWindow = TaloFrame::WholeSpace();
    // Where the photo went, with top and bottom counted in rows from the bottom of the space.
    ZonFiles::TRect PlacedRect;

    const talo::TBitmap& FramePicture() const { return frame_; }
    const talo::TBitmap& PlacedPhoto() const { return placed_; }
    const talo::TBitmap& Result() const { return result_; }
    const std::vector<uint8_t>& Mask() const { return mask_; }
    const talo::TBitmap& Photo() const { return photo_; }

private:
    talo::TBitmap frame_;  // A
    talo::TBitmap placed_; // B
    talo::TBitmap result_; // C
    std::vector<uint8_t> mask_;
    talo::TBitmap photo_;
    // A decoded photo by the path of its file, with whether it decoded.
    struct TDecoded {
        bool Loaded = false;
        talo::TBitmap Photo;
    };
    std::map<std::string, TDecoded> decodedAhead_;
};

// The one mixer of the editor, created at start-up by the main window, which owns it.
extern TFormMixer* FormMixer;
