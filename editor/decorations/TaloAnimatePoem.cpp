/*
 * Drives the subtitle decoration. The constructor fills the record and, with a device, creates the
 * text texture, which calls SetDuration whenever it finds a new duration. The setters forward
 * either to the record or to the texture, and Update draws the texture at the fraction of the
 * duration reached.
 */
#include "TaloAnimatePoem.h"

#include "TaloPublic.h"

#include <algorithm>

namespace TaloAnimate {

TTaloPoem::TTaloPoem(TkvDx8* dx8, uint32_t duration) : TTaloBaseAnimate(dx8, duration, 0) {
    Data.Life = int32_t(duration);
    Data.PoemText = "雪花\r\n\r\n";
    // Without a device no texture is made, and every method that uses the texture checks for it.
    if (!dx8) return;
    FrameWidth = TaloPublic::AviFrameWidth;
    FrameHeight = TaloPublic::AviFrameHeight;
    Texture = std::make_unique<TTaloTextTexture>(dx8, FrameWidth, FrameHeight, &Data);
    Texture->OnDuration = [this](int32_t ms) { SetDuration(ms); };
}

TTaloPoem::~TTaloPoem() = default;

void TTaloPoem::AssignData(const TTaloPoemData* data) {
    if (data) Data.Assign(*data);
}

void TTaloPoem::SetText(const std::string& text, bool redraw) {
    if (redraw) {
        Data.PoemText = text;
        if (!Texture) return;
        Texture->LoadText();
        Texture->Animate(-1);
        return;
    }
    if (!Texture) return;
    Texture->Measure();
    Texture->ComputeExtents();
    Texture->BuildTransitions();
}

void TTaloPoem::SetDuration(int32_t ms) {
    // A negative time gives a Duration of 0 while Life keeps the value; the display gets whole
    // seconds, so 2500 shows 2.
    Duration = uint32_t(std::max(ms, 0));
    Data.Life = ms;
    if (LinkedLifeDisplay) LinkedLifeDisplay(ms / 1000);
}

void TTaloPoem::SetOutlineColour(ZonFiles::TColor colour) {
    if (Data.Style) Data.Style->EdgeColor = colour;
}

void TTaloPoem::SetEdgeWidths(int16_t left, int16_t right, int16_t top, int16_t bottom) {
    if (Texture) Texture->SetEdges(left, right, top, bottom);
}

void TTaloPoem::SetTextureFlag(bool still) {
    if (Texture) Texture->Still = still;
}

bool TTaloPoem::Update(uint32_t time) {
    if (!TTaloBaseAnimate::Update(time)) return false;
    // A zero duration becomes 1 so the modulo cannot divide by zero; with Duration 1000, time 2500
    // draws at 0.5.
    if (Duration == 0) Duration = 1;
    if (Texture) Texture->Draw(float(time % Duration) / float(Duration));
    return true;
}

} // namespace TaloAnimate
