#include "TaloOkDemo.h"

#include "Log.h"

TTaloOkDemo::TTaloOkDemo(TkvDx8*, const TaloAnimate::TTaloOkType&, int32_t clipOffset,
                         const std::string& lyricFile)
    : ClipOffset(clipOffset) {
    Load(lyricFile);
}

bool TTaloOkDemo::Load(const std::string& lyricFile) {
    if (Lyric.LoadFromFile(lyricFile, &Lines)) return true;
    talo::LogLine("karaoke lyric not read: " + lyricFile);
    return false;
}

void TTaloOkDemo::Show(int32_t t) {
    LastTime = t;
    Shown = Lyric.GetHighlight(t + ClipOffset);
}
