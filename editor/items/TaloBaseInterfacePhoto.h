// The items of track 1: a picture set into a frame (composed through the frame mixer into a
// temporary BMP that the player shows), a video clip with its in and out points and its own
// sound settings, and the transition item, which shows its preset's preview strip.
#pragma once

#include "TaloBaseInterface.h"
#include "TaloCaptions.h"
#include "TaloExchanging.h"
#include "TaloItemVideo.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TFormMixer;
class TPhotoComposeBatch;

// A picture's composition taken apart from its item: planned on the timeline's thread (the
// photo taken, the frame and the file name chosen), composed and saved by Run on any thread with
// a mixer of its own, and then kept by the item on the timeline's thread again.
struct TPhotoComposition {
    talo::TBitmap Photo;
    std::string FrameFile, MaskFile; // FrameFile empty: the photo without a frame
    bool FrameSetsWindow = false;    // the frame's window replaces Window
    ZonFiles::TRect Window;          // where the photo goes; Run leaves where it went
    int Width = 0, Height = 0;       // the composed picture's size
    talo::TBitmap Picture;           // the composed picture, made by Run
    std::string File;                // where Run saves it
    bool Saved = false;              // whether it was saved there

    void Run(TFormMixer& mixer);
};

class TTaloIPhoto : public TTaloIBaseAnimate {
public:
    enum TKind : int16_t { kindExchange = 0, kindPicture = 1, kindVideo = 5 };
    // The frame field of the photo dialog when the picture is to have no frame.
    static constexpr const char* NoFrameField = "没有边框";
    // The end of the line that names a missing picture, and the start of one that names a
    // picture that cannot be read (the item dialogs' words for it).
    static constexpr const char* MissingFileText = TaloCaptions::FileMissing;
    static constexpr const char* UnreadablePictureText = TaloCaptions::UnreadablePicture;

    explicit TTaloIPhoto(TTaloItemHost* timeline) : TTaloIBaseAnimate(timeline) {}
    // Deletes the composed picture's temporary file.
    ~TTaloIPhoto() override;

    talo::TBitmap Picture;   // picture: the composed frame picture; video: the in-point frame
    talo::TBitmap LastFrame; // video: the out-point frame
    int16_t Kind = kindPicture;
    std::unique_ptr<TTaloItemVideo> VideoReader; // open while a video item is selected
    int32_t InPoint = 0, OutPoint = 0;           // ms inside the video, within 0..ClipLength
    int32_t ClipLength = 0;
    ZonFiles::TRect FirstFrameRect, LastFrameRect;
    // Where the picture is placed in the 800 × 600 composing space.
    ZonFiles::TRect Window{0, 0, ComposeWidth, ComposeHeight};
    uint8_t UserWindow = 0; // Window was set by the user in the preview
    uint8_t Landscape = 0;
    std::string FrameFile;    // a .Hfm/.Sfm frame file or a plain picture; "" for none
    std::string MaskFile;     // a .Ho/.So mask file, or the same frame file as FrameFile
    std::string ComposedFile; // temporary 24-bit BMP of the composed picture
    int32_t DownInPoint = 0, DownOutPoint = 0;
    // The right edge was grabbed where the box is drawn beyond the item's time: a rescale then
    // follows the mouse's moves, as the drawn edge does not follow the item's end.
    bool GrabbedBeyondTime = false;
    // Set by the timeline before loading: rebuild composed pictures of another frame size.
    uint8_t RecomposeOnLoad = 0;
    uint8_t LeftVolume = 128, RightVolume = 128;
    uint8_t FadeIn = 5, FadeOut = 5;
    uint8_t KeepAudio = 0;

    void Paint() override;
    bool EdgeDrag(int zone, int& x, int y) override;
    void SetFile(const std::string& path) override;
    bool PictureRefused() const override { return Kind == kindPicture && pictureRefused_; }
    void MouseDown(TItemButton button, const TItemMouse& mouse) override;
    TItemMoveResult MouseMove(const TItemMouse& mouse) override;
    void SaveToStream(ZonFiles::TStream& stream) const override;
    bool LoadFromStream(ZonFiles::TStream& stream) override;

    // Composes the picture into its frame through FormMixer and saves it as ComposedFile.
    // With `pick` a picture without a frame gets a random one; with `repick` a frame is chosen
    // again when the picture's orientation changed. False, with the previous composed picture
    // kept, when the picture file is missing or does not decode.
    bool Compose(bool pick, bool repick);
    // Set while the item is laid down with others: Compose then only plans and leaves the
    // composition in the batch, which composes it side by side with the others.
    TPhotoComposeBatch* ComposeBatch = nullptr;
    // Composes again without choosing a frame, then paints.
    void Refresh();
    // Makes a picture's composed file again when it is gone (the temporary folder was emptied
    // or full): composed again from the photo, or written from the composed picture the item
    // holds when the photo cannot be read. "" when the file is there; otherwise the line that
    // tells why the picture cannot be shown. Shows nothing, neither preview nor message.
    std::string RestoreComposedFile();
    // Takes the photo dialog's two fields: a changed picture field is set as the item's file; a
    // changed frame field sets a frame file (".Hfm", ".Sfm") as frame and mask, a plain picture
    // as the frame under the item's mask, and "没有边框" (or nothing) leaves the picture without
    // a frame. A frame the field names stays with a new picture of another orientation. An
    // unchanged field changes nothing; a change is composed and painted. True when the item
    // changed.
    bool ApplyFileFields(const std::string& picture, const std::string& frame);
    // Stores Window as the mask file's window ("保存照片位置"); clears UserWindow.
    bool SaveWindowToMask();
    // Opens (or frees) the video reader of a video item; opening reads the frames at the in
    // and out points again.
    void SetVideoOpen(bool open);
    void SetInPoint(int ms);
    void SetOutPoint(int ms);
    // The zone at (x, y) of a video item: 6 on the in-point frame, 7 on the out-point frame or
    // the right edge, else the plain hit zone.
    int VideoZoneAt(int x, int y) const;

protected:
    // Takes the photo and chooses the frame as Compose describes; empty when the picture file is
    // missing or does not decode.
    std::optional<TPhotoComposition> PlanComposition(bool pick, bool repick);
    // SetFile, with `repick` as Compose takes it for a picture.
    void TakeFile(const std::string& path, bool repick);
    // Keeps a composed picture: saves it as ComposedFile and shows it.
    void KeepComposition(TPhotoComposition& composition);
    friend class TPhotoComposeBatch; // keeps what it composed and paints the item again
    // The picture loader refused the photo when it was last composed.
    bool pictureRefused_ = false;
    struct TPhotoRecord {
        TBaseRecord Base;
        std::optional<talo::TBitmap> Picture, LastFrame, Composed;
        int32_t Kind = 0, InPoint = 0, OutPoint = 0, ClipLength = 0;
        uint8_t UserWindow = 0, Landscape = 0;
        ZonFiles::TRect FirstFrameRect, LastFrameRect, Window;
        std::string FrameFile, MaskFile, ComposedFile;
        uint8_t LeftVolume = 0, RightVolume = 0, FadeIn = 0, FadeOut = 0, KeepAudio = 0;
        bool Read(ZonFiles::TStream& stream);
    };
    void WritePhotoRecord(ZonFiles::TStream& stream) const;
    void ApplyPhotoRecord(TPhotoRecord& record);
    // Writes a composed picture to ComposedFile: once more under a new temporary name when that
    // fails, then a message; the item keeps working with the picture in memory.
    bool SaveComposedPicture(const talo::TBitmap& picture);
    // The retry: under a new temporary name, then the message.
    bool SaveUnderNewName(const talo::TBitmap& picture);
    // Saves the picture under a new temporary name, quietly.
    bool WriteUnderNewName(const talo::TBitmap& picture);
    // "不能创建文件：" naming ComposedFile.
    std::string CannotCreateText() const;
    void DeleteComposedFile();
    // Reads the frames at the in and out points into Picture and LastFrame through the open
    // video reader; false when either did not come (the bitmap keeps what it held).
    bool ReadPointFrames();
    // The time of the out point's frame; at the clip's end, that of the clip's last frame.
    int OutFrameTime() const;
};

// The compositions of several items (a drop's pictures), composed side by side; each item keeps
// its picture in the order the items came.
class TPhotoComposeBatch {
public:
    void Add(TTaloIPhoto& item, TPhotoComposition composition) {
        pending_.emplace_back(&item, std::move(composition));
    }
    void Run();

private:
    std::vector<std::pair<TTaloIPhoto*, TPhotoComposition>> pending_;
};

class TTaloIExchange : public TTaloIPhoto {
public:
    explicit TTaloIExchange(TTaloItemHost* timeline);

    // The transition's parameter and preview strip; made with the first file or record.
    std::unique_ptr<TTaloExchanging> Strip;

    void Paint() override;
    void SetFile(const std::string& path) override;
    void SaveToStream(ZonFiles::TStream& stream) const override;
    bool LoadFromStream(ZonFiles::TStream& stream) override;
    // The transition's parameter; null without one.
    const TaloPublic::TTaloExchangeParameter* GetParameter() const;

private:
    ZonFiles::TRect ClientRect() const { return {0, 0, BoxWidth, BoxHeight}; }
};
