// The water ripple (type 30): raindrops fall on two height fields the size of the frame, their
// rings spread and die away, and the finished frame is redrawn with every pixel shifted by the
// water's slope. It works on the frame in screen space, after the pictures, transitions and 3D
// decorations and before the subtitles.
#pragma once

#include "TaloAnimate.h"

#include <cstdint>
#include <vector>

namespace TaloAnimate {

class TTaloRipple : public TTaloBaseAnimate {
public:
    static constexpr int16_t DropHeight = 128;
    static constexpr int DropRadius = 3;

    // `dropChance` is the chance of a raindrop a step, in percent (held to 0..1000). The fields
    // take the frame's size and a first drop falls in the middle; on a device that is not
    // ready or without surfaces the ripple has no fields and draws nothing.
    TTaloRipple(TkvDx8* dx8, uint32_t duration, int dropChance);

    // Frames more than 25 ms after the previous one may drop a raindrop and spread the waves;
    // every frame is redrawn, also after the duration.
    bool Update(uint32_t time) override;
    // Cells closer to (x, y) than `radius` get `height`; drops closer to an edge than the radius
    // are ignored.
    void Drop(int x, int y, int16_t height, int radius);
    // One step of the waves, damped by 1/32, in 16-bit integers; the new field becomes the
    // current one.
    void Spread();
    // Redraws the frame shifted by the current field's slope.
    void Render();

    int Width = 0, Height = 0;
    std::vector<int16_t> Current, Previous; // rows of Width values, top row first
    LPDIRECT3DSURFACE8 ImageSurface;        // the frame as it was drawn
    LPDIRECT3DSURFACE8 WriteSurface; // the rippled frame; keeps pixels whose source is outside

private:
    // Rows 0 and the last have no slope: they show the frame as drawn.
    void RemapRows(const uint8_t* read, int readPitch, uint8_t* write, int writePitch,
                   int bytesPerPixel);
    bool primed_ = false; // the write surface holds a frame
};

} // namespace TaloAnimate
