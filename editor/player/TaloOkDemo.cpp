/*
 * Draws a karaoke song's lyric: the constructor builds the text texture only when a device exists,
 * then loads the lyric; Show asks the lyric model for the highlight at song time and draws it.
 */
#include "TaloOkDemo.h"

#include "Log.h"
#include "TaloPublic.h"

TTaloOkDemo::TTaloOkDemo(TkvDx8* dx8, const TaloAnimate::TTaloOkType& styles, int32_t clipOffset,
                         const std::string& lyricFile)
    : ClipOffset(clipOffset) {
    if (dx8)
        Text = std::make_unique<TaloAnimate::TTaloTextOKTexture>(
            dx8, TaloPublic::AviFrameWidth, TaloPublic::AviFrameHeight, &styles);
    Load(lyricFile);
}

bool TTaloOkDemo::Load(const std::string& lyricFile) {
    if (Lyric.LoadFromFile(lyricFile, &Lines)) return true;
    talo::LogLine("karaoke lyric not read: " + lyricFile);
    return false;
}

void TTaloOkDemo::Show(int32_t t) {
    LastTime = t;
    // Song time: t = 500 with a clip-in of 2000 reads the lyric at 2500 ms.
    const int32_t time = t + ClipOffset;
    Shown = Lyric.GetHighlight(time);
    shown_ = true;
    // Shown is recorded before this early return, so ShowsTheSameAt still compares correctly
    // without a device.
    if (!Text) return;
    Text->SetLines(Shown.Title, Shown.Upper, Shown.Lower, Shown.UpperCount, Shown.LowerCount,
                   Shown.UpperProgress, Shown.LowerProgress);
    Text->Draw(time);
}

bool TTaloOkDemo::ShowsTheSameAt(int32_t t) {
    // False until Show has run once, so no frame counts as unchanged before the first draw.
    return shown_ && Lyric.GetHighlight(t + ClipOffset) == Shown;
}
