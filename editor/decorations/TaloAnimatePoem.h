// The subtitle decoration (type 35): its own copy of the subtitle record and the text texture
// that lays it out and moves it. The player makes one for each subtitle item, the subtitle
// dialog one for its preview; the dialog links its life display to it.
#pragma once

#include "TaloAnimate.h"
#include "TaloAnimateText.h"
#include "TaloAnimateTextTexture.h"

#include <functional>
#include <memory>
#include <string>

namespace TaloAnimate {

class TTaloPoem : public TTaloBaseAnimate {
public:
    // The clock with `duration` and no count; a record whose `Life` is the duration and whose
    // text is "雪花" and two line ends; with a device, the text texture for the frame size of
    // the settings, which reports each new duration back here.
    TTaloPoem(TkvDx8* dx8, uint32_t duration);
    ~TTaloPoem() override;

    // The own record takes a copy of `data`; nothing for none.
    void AssignData(const TTaloPoemData* data);
    // With redraw: the text becomes `text` and the atlas is rebuilt. Without: `text` is not
    // used; spacing, margins and effect are measured again and the transitions rebuilt.
    void SetText(const std::string& text, bool redraw);
    // The duration and the record's `Life`; the linked display shows whole seconds.
    void SetDuration(int32_t ms);
    // The style's outline colour (the atlas shows it from the next redraw).
    void SetOutlineColour(ZonFiles::TColor colour);
    void SetEdgeWidths(int16_t left, int16_t right, int16_t top, int16_t bottom);
    // Keeps the moving effects at their home.
    void SetTextureFlag(bool still);
    // False once `time` is past the duration; otherwise the frame of (time mod duration) /
    // duration, true whether or not it could be drawn.
    bool Update(uint32_t time) override;

    int FrameWidth = 0, FrameHeight = 0;
    TTaloPoemData Data;
    std::unique_ptr<TTaloTextTexture> Texture; // none without a device
    // The subtitle dialog's life display, given whole seconds; empty outside the dialog.
    std::function<void(int32_t)> LinkedLifeDisplay;
};

} // namespace TaloAnimate
