// TTaloPropertyDemoer: how a parameter dialog draws its live preview on the editor's device
// (the background colour and, when the settings ask for it, the background picture behind
// the dialog's own drawing), and how it records a preset's strip of preview frames: the
// parameter record the dialog writes first, the frame count, then one BMP of stacked frames.
#pragma once

#include "Bitmap.h"
#include "ZonStream.h"

#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TkvDx8;
class TTaloBackFace;
class TTaloExchangeTexture;

class TTaloPropertyDemoer {
public:
    // Shows a saved frame while the strip is being written (the dialog's own picture box).
    using TFrameView = std::function<void(const QImage& frame)>;

    static constexpr float BackPlaneDepth = 217.8f;
    // The strip of the transition, subtitle and flying-picture presets: 30 frames of 80 × 60.
    static constexpr int PresetFrameCount = 30, PresetFrameWidth = 80, PresetFrameHeight = 60;

    // Without a device holder the object draws nothing. The background plane exists only when
    // UseBackPicture is on and BackPhoto exists.
    explicit TTaloPropertyDemoer(TkvDx8* dx8);
    ~TTaloPropertyDemoer();
    TTaloPropertyDemoer(const TTaloPropertyDemoer&) = delete;
    TTaloPropertyDemoer& operator=(const TTaloPropertyDemoer&) = delete;

    // Clears to BackColor, begins the scene and draws the background plane.
    bool BeginFrame();
    // Ends the scene and presents the frame; the result of the present.
    bool EndFrame();

    // Creates the preset file (written through a temporary file, in place at CloseStream) and
    // prepares the capture of the device's frame; null when either fails.
    ZonFiles::TStream* OpenStrip(const std::string& path);
    // Frame i of n, captured from the device's last frame and drawn into the strip's rows
    // i × h .. (i + 1) × h − 1 at w × h; frame 0 also writes n. A frame outside 0 .. n − 1
    // changes nothing, and without an open stream nothing happens.
    void AddFrame(int i, int n, const TFrameView* view, int h, int w);
    // The frames of a strip of `count` frames of w × h: `drawFrame(i)` draws frame i on the
    // device, which is then added. Without frames the count is still written: readers then find
    // no strip, not a broken file.
    void RecordStrip(int count, int w, int h, const std::function<void(int frame)>& drawFrame,
                     const TFrameView* view);
    // RecordStrip of a preset's strip of PresetFrameCount frames of PresetFrameWidth ×
    // PresetFrameHeight.
    void RecordPresetStrip(const std::function<void(int frame)>& drawFrame, const TFrameView* view);
    // Writes the strip as a BMP at the stream's end and frees the capture; the stream stays open.
    bool SaveStrip();
    // SaveStrip for a preset whose records follow its strip: when the strip is not written the
    // stream is dropped, so a preset without its strip is never put in place.
    bool SaveStripOrDrop();
    // Closes the stream, putting the file in place when every write succeeded.
    bool CloseStream();
    // SaveStrip, then CloseStream.
    bool CloseStrip();

    TkvDx8* Dx8; // not owned
    std::unique_ptr<TTaloExchangeTexture> BackTexture;
    std::unique_ptr<TTaloBackFace> BackFace;

    // The strip being written.
    std::unique_ptr<ZonFiles::TSafeFileWriter> StripStream;
    talo::TBitmap StripBitmap;
    std::vector<uint8_t> Capture; // the device's frame, bottom-up B G R rows
    int CaptureWidth = 0, CaptureHeight = 0;
    talo::TBitmap FrameCanvas; // the output frame size, width rounded up to 4
    int StripFrames = 0;
};
