#include "TaloAnimateRipple.h"

#include "RecordingDx8.h"
#include "TaloPublic.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace TaloAnimate;

namespace {

constexpr int W = 64, H = 48;

// A pixel of the pattern put into the frame: each pixel its own colour.
uint32_t Pattern(int x, int y) {
    return uint32_t(x * 3 + 1) | uint32_t(y * 5 + 2) << 8 | uint32_t((x * y) & 0xFF) << 16;
}

// The frame filled with Pattern through a copy, as a drawn scene leaves it.
void FillFrame(TkvDx8& dx8) {
    LPDIRECT3DSURFACE8 image, target;
    ASSERT_TRUE(SUCCEEDED(dx8.Device->CreateImageSurface(W, H, D3DFMT_X8R8G8B8, &image)));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint32_t pixel = Pattern(x, y);
            std::memcpy(image->Row(UINT(y)) + x * 4, &pixel, 4);
        }
    ASSERT_TRUE(SUCCEEDED(dx8.Device->GetRenderTarget(&target)));
    ASSERT_TRUE(SUCCEEDED(dx8.Device->CopyRects(image.get(), nullptr, 0, target.get(), nullptr)));
}

uint32_t FramePixel(const QImage& frame, int x, int y) {
    return frame.pixel(x, y) & 0xFFFFFF;
}

int NonZero(const std::vector<int16_t>& field) {
    return int(std::count_if(field.begin(), field.end(), [](int16_t v) { return v != 0; }));
}

struct TRippleFixture {
    TRippleFixture(int chance = 0)
        : dx8(MakeRecordingDx8(W, H)), ripple(dx8.get(), 10000, chance) {}
    void Flatten() {
        std::fill(ripple.Current.begin(), ripple.Current.end(), 0);
        std::fill(ripple.Previous.begin(), ripple.Previous.end(), 0);
    }
    // The frame the ripple makes of the pattern through its current field.
    QImage RenderOverPattern() {
        dx8->BeginFrame();
        FillFrame(*dx8);
        ripple.Render();
        dx8->EndScene();
        return dx8->Device->FrameImage();
    }
    std::unique_ptr<TkvDx8> dx8;
    TTaloRipple ripple;
};

} // namespace

TEST(TTaloRipple, StartsWithOneDropInTheMiddle) {
    TRippleFixture f;
    ASSERT_EQ(f.ripple.Width, W);
    ASSERT_EQ(f.ripple.Height, H);
    EXPECT_EQ(NonZero(f.ripple.Current), 25);
    EXPECT_EQ(f.ripple.Current[size_t(H / 2 * W + W / 2)], 128);
    EXPECT_EQ(f.ripple.Current[size_t(H / 2 * W + W / 2 + 2)], 128);
    EXPECT_EQ(f.ripple.Current[size_t(H / 2 * W + W / 2 + 3)], 0);
}

TEST(TTaloRipple, DropsCloserToAnEdgeThanTheirRadiusAreIgnored) {
    const struct {
        int x, y, cells;
    } cases[] = {{3, 3, 25},     {2, 10, 0},      {10, 2, 0},    {W - 3, 10, 25},
                 {W - 2, 10, 0}, {10, H - 3, 25}, {10, H - 2, 0}};
    for (const auto& c : cases) {
        TRippleFixture f;
        f.Flatten();
        f.ripple.Drop(c.x, c.y, 128, 3);
        EXPECT_EQ(NonZero(f.ripple.Current), c.cells) << c.x << ", " << c.y;
    }
}

TEST(TTaloRipple, SpreadMovesHalfTheHeightOutAndDampsIt) {
    TRippleFixture f;
    f.Flatten();
    const size_t k = size_t(20 * W + 30);
    f.ripple.Current[k] = 128;
    f.ripple.Spread();
    EXPECT_EQ(f.ripple.Current[k], 0);
    for (size_t n : {k - 1, k + 1, k - W, k + W})
        EXPECT_EQ(f.ripple.Current[n], 62); // 64 less 1/32
    EXPECT_EQ(f.ripple.Current[k + W + 1], 0);
    EXPECT_EQ(NonZero(f.ripple.Current), 4);
    EXPECT_EQ(f.ripple.Previous[k], 128); // the fields changed roles
    // 16-bit arithmetic: four neighbours of 32767 wrap.
    f.Flatten();
    for (size_t n : {k - 1, k + 1, k - W, k + W})
        f.ripple.Current[n] = 32767;
    f.ripple.Spread();
    EXPECT_EQ(f.ripple.Current[k], -1);
}

TEST(TTaloRipple, AFlatFieldLeavesTheFrameAsItWas) {
    TRippleFixture f;
    f.Flatten();
    const QImage frame = f.RenderOverPattern();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(FramePixel(frame, x, y), Pattern(x, y)) << x << ", " << y;
}

TEST(TTaloRipple, ASlopeShiftsThePicture) {
    TRippleFixture f;
    f.Flatten();
    // Height falling to the right by 1 a column: every pixel shows the one two columns right.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            f.ripple.Current[size_t(y * W + x)] = int16_t(-x);
    const QImage frame = f.RenderOverPattern();
    // Rows 0 and the last show the frame; a row's first and last cells see the neighbouring
    // rows' cells (the first column's source lies outside, the last column's is column 1);
    // the column before the last has its source outside and keeps the frame.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int source = x;
            if (y > 0 && y < H - 1 && x > 0 && x < W - 2) source = x + 2;
            if (y > 0 && y < H - 1 && x == W - 1) source = 1;
            ASSERT_EQ(FramePixel(frame, x, y), Pattern(source, y)) << x << ", " << y;
        }
}

TEST(TTaloRipple, WavesMoveOnlyOnFramesMoreThan25msApart) {
    TRippleFixture f(1000);
    const std::vector<int16_t> start = f.ripple.Current;
    for (uint32_t t : {25u, 50u, 75u, 100u}) {
        f.dx8->BeginFrame();
        EXPECT_TRUE(f.ripple.Update(t));
        f.dx8->EndScene();
        EXPECT_EQ(f.ripple.Current, start) << t;
    }
    f.dx8->BeginFrame();
    f.ripple.Update(140);
    f.dx8->EndScene();
    EXPECT_NE(f.ripple.Current, start);
    // Past its duration it still redraws the frame, and answers false.
    Recorder(*f.dx8).Forget();
    f.dx8->BeginFrame();
    EXPECT_FALSE(f.ripple.Update(20000));
    f.dx8->EndScene();
    bool copiedBack = false;
    for (const std::string& event : Recorder(*f.dx8).Events())
        copiedBack |= event.rfind("WriteRect", 0) == 0;
    EXPECT_TRUE(copiedBack);
}

TEST(TTaloRipple, DropChance) {
    const struct {
        int chance, held;
        bool drops;
    } cases[] = {{0, 0, false}, {-5, 0, false}, {100, 100, true}, {5000, 1000, true}};
    for (const auto& c : cases) {
        TaloPublic::RandSeed = 99;
        TRippleFixture f(c.chance);
        EXPECT_EQ(f.ripple.Count, c.held);
        f.Flatten();
        uint32_t t = 0;
        for (int frame = 0; frame < 5; ++frame) {
            f.dx8->BeginFrame();
            f.ripple.Update(t += 40);
            f.dx8->EndScene();
            // With a drop every step, the step's drop is in the field that was current.
            EXPECT_EQ(NonZero(f.ripple.Previous) + NonZero(f.ripple.Current) > 0, c.drops)
                << c.chance << " frame " << frame;
        }
    }
}

TEST(TTaloRipple, WithoutADeviceItDrawsNothing) {
    TTaloRipple ripple(nullptr, 1000, 50);
    EXPECT_FALSE(ripple.Ready);
    EXPECT_EQ(ripple.Width, 0);
    EXPECT_FALSE(ripple.Update(40));
}
