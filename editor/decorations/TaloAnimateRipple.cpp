/*
 * Simulates water on two 16-bit height fields the size of the render target and redraws the
 * finished frame through them. The constructor sizes the fields and two surfaces from the render
 * target and drops a first ring in the middle. Each Update may drop a random raindrop and calls
 * Spread, which writes the next field over the older one and swaps the two. Render then copies the
 * frame out, moves each pixel by the slope of Current in RemapRows, and copies the result back.
 */
#include "TaloAnimateRipple.h"

#include "TaloPublic.h"
#include "kvDx8.h"

#include <cstring>
#include <utility>

namespace TaloAnimate {

TTaloRipple::TTaloRipple(TkvDx8* dx8, uint32_t duration, int dropChance)
    : TTaloBaseAnimate(dx8, duration, dropChance) {
    if (!Ready || !dx8->Device) return;
    IDirect3DDevice8& device = *dx8->Device;
    LPDIRECT3DSURFACE8 target;
    D3DSURFACE_DESC desc;
    // The surfaces take the render target's size and format, so Render's CopyRects calls can move
    // whole frames between them.
    if (FAILED(device.GetRenderTarget(&target)) || FAILED(target->GetDesc(&desc))) return;
    target.reset();
    if (FAILED(device.CreateImageSurface(desc.Width, desc.Height, desc.Format, &ImageSurface)) ||
        FAILED(device.CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE,
                                         1, &WriteSurface))) {
        ImageSurface.reset();
        WriteSurface.reset();
        return;
    }
    Width = int(desc.Width);
    Height = int(desc.Height);
    // Both fields start flat at zero, one value per pixel.
    Current.assign(size_t(Width) * size_t(Height), 0);
    Previous = Current;
    Drop(Width / 2, Height / 2, DropHeight, DropRadius);
}

void TTaloRipple::Drop(int x, int y, int16_t height, int radius) {
    // With radius 3, a drop at x = 3 is the leftmost accepted; it sets the 25 cells whose squared
    // distance is below 9.
    if (x + radius > Width || x - radius < 0 || y + radius > Height || y - radius < 0) return;
    // Cells at the radius itself are left out, so no cell lies outside the field.
    for (int i = y - radius; i <= y + radius; ++i)
        for (int j = x - radius; j <= x + radius; ++j)
            if ((j - x) * (j - x) + (i - y) * (i - y) < radius * radius)
                Current[size_t(i) * size_t(Width) + size_t(j)] = height;
}

void TTaloRipple::Spread() {
    if (Height < 3) return;
    const size_t w = size_t(Width);
    // A row's first and last cells take the neighbouring rows' last and first cells as their
    // left and right neighbours.
    for (size_t k = w; k < w * size_t(Height - 1); ++k) {
        const int sum = Current[k - 1] + Current[k + 1] + Current[k - w] + Current[k + w];
        // The next height is half the sum of the four neighbours minus the older height, then
        // damped: four neighbours of 128 over an old 0 give 256, less 256 >> 5 = 8, so 248.
        int16_t next = int16_t((sum >> 1) - Previous[k]);
        next = int16_t(next - (next >> 5));
        // Each cell of the older field is read once and then overwritten, and the swap below makes
        // the new field current.
        Previous[k] = next;
    }
    std::swap(Current, Previous);
}

bool TTaloRipple::Update(uint32_t time) {
    const bool running = TTaloBaseAnimate::Update(time);
    if (StepFactor > 1 && Width > 0) {
        // Count is a percentage: with 30, a raindrop falls whenever the draw is below 30.
        if (TaloPublic::Random(100) < Count) {
            const int x = TaloPublic::Random(Width);
            const int y = TaloPublic::Random(Height);
            Drop(x, y, DropHeight, DropRadius);
        }
        Spread();
    }
    Render();
    return running;
}

void TTaloRipple::RemapRows(const uint8_t* read, int readPitch, uint8_t* write, int writePitch,
                            int bytesPerPixel) {
    const int w = Width, h = Height;
    const size_t pixel = size_t(bytesPerPixel);
    for (int y : {0, h - 1})
        std::memcpy(write + size_t(y) * size_t(writePitch), read + size_t(y) * size_t(readPitch),
                    size_t(w) * pixel);
    for (int y = 1; y < h - 1; ++y) {
        uint8_t* row = write + size_t(y) * size_t(writePitch);
        const int16_t* field = Current.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            // The source is offset by the slope between neighbours: field values of 10 on the left
            // and 4 on the right read the pixel 6 to the right.
            const int sourceX = x + field[x - 1] - field[x + 1];
            const int sourceY = y + field[x - w] - field[x + w];
            // A pixel whose source falls outside the frame is left untouched and shows what the
            // write surface held before.
            if (sourceX < 0 || sourceX >= w || sourceY < 0 || sourceY >= h) continue;
            std::memcpy(row + size_t(x) * pixel,
                        read + size_t(sourceY) * size_t(readPitch) + size_t(sourceX) * pixel,
                        pixel);
        }
    }
}

void TTaloRipple::Render() {
    if (!Dx8 || !Dx8->Device || !ImageSurface || !WriteSurface) return;
    IDirect3DDevice8& device = *Dx8->Device;
    LPDIRECT3DSURFACE8 target;
    if (FAILED(device.GetRenderTarget(&target))) return;
    // If the render target has been resized since construction, it no longer matches the surfaces,
    // and the frame is left as drawn.
    if (int(target->Width()) != int(ImageSurface->Width()) ||
        int(target->Height()) != int(ImageSurface->Height()))
        return;
    // The whole frame both ways: the remap reads the last row and column too.
    if (FAILED(device.CopyRects(target.get(), nullptr, 0, ImageSurface.get(), nullptr))) return;
    if (!primed_) {
        // Pixels whose source lies outside keep the rippled frame before; the first time that
        // is the frame itself.
        if (FAILED(device.CopyRects(ImageSurface.get(), nullptr, 0, WriteSurface.get(), nullptr)))
            return;
        primed_ = true;
    }
    D3DLOCKED_RECT read, write;
    if (FAILED(ImageSurface->LockRect(&read, nullptr, 0))) return;
    // The image surface is unlocked on this path so that it is not left locked.
    if (FAILED(WriteSurface->LockRect(&write, nullptr, 0))) {
        ImageSurface->UnlockRect();
        return;
    }
    const int bytesPerPixel = write.Pitch / Width;
    RemapRows(static_cast<const uint8_t*>(read.pBits), read.Pitch,
              static_cast<uint8_t*>(write.pBits), write.Pitch, bytesPerPixel);
    ImageSurface->UnlockRect();
    WriteSurface->UnlockRect();
    // The rippled frame replaces the render target's contents.
    device.CopyRects(WriteSurface.get(), nullptr, 0, target.get(), nullptr);
}

} // namespace TaloAnimate
