// The buffer preview: shows the pictures a caller renders into its own buffer, through the frame
// source of a making run (without holding to any sound) and a screen that plays them at their
// rate, inside the caller's window or in a window of its own. Two slots; no program of the
// system uses it.
//
// The frame size and rate are not among BeginBufBrow's arguments: they are the editor's making
// size and rate from the settings store, else 352 × 288 at 25 frames a second. Each preview has
// clocks of its own, so a preview never disturbs a making run.
#pragma once

#include "FrameSource.h"

#include <memory>

namespace TaloHelp {

struct TPreviewFormat {
    int Width = 352, Height = 288, Rate = 25;
};
// The making size and rate the editor keeps in the settings store, or the defaults.
TPreviewFormat PreviewFormat();

class TPreviewScreen;

class TBufferPreview {
public:
    TBufferPreview();
    ~TBufferPreview();
    TBufferPreview(const TBufferPreview&) = delete;
    TBufferPreview& operator=(const TBufferPreview&) = delete;

    bool Running() const { return running_; }
    // `window` is a QWidget* to show the pictures in, or null for a window of the preview's own
    // (shown only when the program has a display).
    bool Begin(const TFrameHandoff& handoff, void* window);
    // Stops taking pictures and closes the screen; the caller's memory is not touched afterwards.
    void End();
    // Pictures shown so far.
    uint32_t FramesShown() const;

private:
    bool running_ = false;
    TMakingClocks clocks_;
    std::unique_ptr<TPreviewScreen> screen_;
    std::unique_ptr<TFrameSource> source_;
};

TBufferPreview* BufferPreviewAt(int32_t slot);
// The first free slot, 0 when both are taken.
int32_t FreeBufferPreviewSlot();

} // namespace TaloHelp
