#include "TaloExchangeAlpha.h"

#include "RecordingDx8.h"
#include "TaloExchange.h"
#include "TaloExchangeTexture.h"
#include "TransitionPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace transitionpictures;

TaloPublic::TTaloExchangeParameter AlphaParameter(int kind = 1) {
    TaloPublic::TTaloExchangeParameter parameter;
    parameter.Family = 0;
    parameter.Kind = int16_t(kind);
    return parameter;
}

using TPictures = TTwoPictures;

std::vector<uint8_t> Bits(const IDirect3DTexture8& texture) {
    return {texture.Bits(), texture.Bits() + size_t(texture.Width()) * texture.Height() * 4};
}

TEST(TTaloExchangeAlpha, OnlyKindOneBuildsAndDraws) {
    TPictures pictures(MakeRecordingDx8());
    TTaloExchangeAlpha other(pictures.dx8.get(), 2, pictures.first.get(), pictures.second.get(), 66,
                             66, 54, false);
    EXPECT_TRUE(other.Groups.empty());
    ASSERT_TRUE(pictures.dx8->BeginScene());
    Recorder(*pictures.dx8).Forget();
    EXPECT_EQ(other.Render(0.5f), 0);
    EXPECT_TRUE(Recorder(*pictures.dx8).Draws().empty());
}

TEST(TTaloExchangeAlpha, TheTwoPicturesFillTheViewFromTheirDepths) {
    TPictures pictures(MakeRecordingDx8());
    TTaloExchangeAlpha alpha(pictures.dx8.get(), 1, pictures.first.get(), pictures.second.get(), 66,
                             66, 54, false);
    ASSERT_EQ(alpha.Groups.size(), 2u);
    ASSERT_TRUE(pictures.dx8->BeginScene());
    Recorder(*pictures.dx8).Forget();
    ASSERT_EQ(alpha.Render(0), 1);
    const auto& draws = Recorder(*pictures.dx8).Draws();
    ASSERT_EQ(draws.size(), 2u);
    // The second picture is drawn first, behind; both at the engine's translation d.
    const float d = 0.99f * 66, k = (33 + d) / d;
    EXPECT_EQ(draws[0].State.Texture, pictures.second->Texture.get());
    EXPECT_EQ(draws[1].State.Texture, pictures.first->Texture.get()); // faded in its corners
    for (const auto& draw : draws)
        EXPECT_FLOAT_EQ(draw.State.World.m[3][2], d);
    const TkvRecordedVertex &back = draws[0].Vertices[0], &front = draws[1].Vertices[0];
    EXPECT_FLOAT_EQ(front.x, -33);
    EXPECT_FLOAT_EQ(front.y, -27);
    EXPECT_FLOAT_EQ(front.z, 0);
    EXPECT_FLOAT_EQ(back.x, -33 * k);
    EXPECT_FLOAT_EQ(back.y, -27 * k);
    EXPECT_FLOAT_EQ(back.z, 33);
    EXPECT_FLOAT_EQ(front.v, pictures.first->vMin);
    EXPECT_FLOAT_EQ(draws[1].Vertices[1].v, pictures.first->vMax);
}

// The fade is the alpha of the first picture's corners; the caller's texture, which photo items
// and other transitions show as well, is drawn as it is.
TEST(TTaloExchangeAlpha, FadesThroughTheCornersLeavingTheTextureAlone) {
    TPictures pictures(MakeRecordingDx8());
    const std::vector<uint8_t> callers = Bits(*pictures.first->Texture);
    TTaloExchangeAlpha alpha(pictures.dx8.get(), 1, pictures.first.get(), pictures.second.get(), 66,
                             66, 54, false);
    ASSERT_TRUE(alpha.Step(0.25f));
    EXPECT_EQ(alpha.Groups[0].Texture, pictures.first->Texture);
    for (const TkvVertex& corner : alpha.Groups[0].Group->Vertices())
        EXPECT_EQ(corner.color, 0xBF00FF00u); // 191: three quarters left
    for (const TkvVertex& corner : alpha.Groups[1].Group->Vertices())
        EXPECT_EQ(corner.color, 0xFF00FF00u); // the second picture stays whole
    EXPECT_EQ(Bits(*pictures.first->Texture), callers);
    ASSERT_TRUE(alpha.Step(1));
    EXPECT_EQ(alpha.Groups[0].Group->Vertices()[0].color, 0x0000FF00u);
}

TEST(TTaloExchangeAlpha, TexelAlphaRunsFromWholeToGone) {
    EXPECT_EQ(TTaloExchangeAlpha::TexelAlpha(0, 0), 255);
    EXPECT_EQ(TTaloExchangeAlpha::TexelAlpha(1000, 1), 0);
    EXPECT_EQ(TTaloExchangeAlpha::TexelAlpha(5, 0.5f), 128);
    EXPECT_EQ(TTaloExchangeAlpha::TexelAlpha(5, -0.2f), 255); // the player's raw ratios
    EXPECT_EQ(TTaloExchangeAlpha::TexelAlpha(5, 1.3f), 0);
    EXPECT_EQ(TTaloExchangeAlpha::TexelAlpha(5, std::nanf("")), 255);
}

TEST(TTaloExchangeAlpha, FollowsAPictureThatChanges) {
    TPictures pictures(MakeRecordingDx8());
    TTaloExchangeAlpha alpha(pictures.dx8.get(), 1, pictures.first.get(), pictures.second.get(), 66,
                             66, 54, false);
    ASSERT_TRUE(alpha.Step(0));
    // A video writes its next frame into the caller's texture, which the fade draws.
    D3DLOCKED_RECT locked;
    ASSERT_EQ(pictures.first->Texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    static_cast<uint8_t*>(locked.pBits)[0] = 0x12;
    pictures.first->Texture->UnlockRect(0);
    ASSERT_TRUE(alpha.Step(0.5f));
    EXPECT_EQ(alpha.Groups[0].Texture->Bits()[0], 0x12);
    EXPECT_EQ(alpha.Groups[0].Group->Vertices()[0].color >> 24, 128u);
}

TEST(TTaloExchangeAlpha, OneShotMatrixServesOneRenderOnly) {
    TPictures pictures(MakeRecordingDx8());
    TTaloExchange exchange(pictures.dx8.get(), pictures.first.get(), pictures.second.get(),
                           AlphaParameter(), 66, 66, 54, false);
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, 0.5f);
    exchange.SetWorldMatrix(&turn);
    ASSERT_TRUE(pictures.dx8->BeginScene());
    Recorder(*pictures.dx8).Forget();
    ASSERT_EQ(exchange.Render(0.3f), 1);
    ASSERT_EQ(exchange.Render(0.3f), 1);
    const auto& draws = Recorder(*pictures.dx8).Draws();
    ASSERT_EQ(draws.size(), 4u);
    D3DXMATRIX own, combined;
    D3DXMatrixTranslation(&own, 0, 0, 0.99f * 66);
    D3DXMatrixMultiply(&combined, &own, &turn);
    EXPECT_EQ(draws[1].State.World, combined);
    EXPECT_EQ(draws[3].State.World, own);
}

TEST(TTaloExchangeAlpha, SoftwareFramesShowFirstThenSecondAndDependOnProgressAlone) {
    TPictures pictures(MakeSoftwareDx8());
    ASSERT_TRUE(pictures.dx8->Ready);
    TTaloExchange exchange(pictures.dx8.get(), pictures.first.get(), pictures.second.get(),
                           AlphaParameter(), 66, 66, 66 / 1.2222222f, false);
    auto frameAt = [&](float progress) { return RenderedFrame(*pictures.dx8, exchange, progress); };
    ExpectShows(frameAt(0), picFirst, "alpha-at-0");
    ExpectShows(frameAt(1), picSecond, "alpha-at-1");
    const QImage fresh = frameAt(0.3f);
    frameAt(0.9f);
    const QImage afterLater = frameAt(0.3f);
    frameAt(0.1f);
    const QImage afterEarlier = frameAt(0.3f);
    EXPECT_EQ(fresh, afterLater);
    EXPECT_EQ(fresh, afterEarlier);
    // Half-way both pictures blend: neither red nor blue dominates the middle.
    const QRgb middle = fresh.pixel(176, 144);
    EXPECT_GT(qBlue(middle), 40);
    EXPECT_GT(qRed(middle), 40);
    // Each pixel is the first picture's over the second's at the fade's alpha, as the picture's
    // texels faded one by one gave it: red 220 over blue 220 at 179 of 255.
    for (float progress : {0.3f, 0.5f, 0.8f}) {
        const QImage frame = frameAt(progress);
        const int a = TTaloExchangeAlpha::TexelAlpha(0, progress);
        for (QPoint at : {QPoint(176, 144), QPoint(300, 250), QPoint(120, 200)}) {
            const QRgb pixel = frame.pixel(at);
            EXPECT_NEAR(qRed(pixel), 220 * a / 255.0, 1.5) << progress;
            EXPECT_NEAR(qBlue(pixel), 220 * (255 - a) / 255.0, 1.5) << progress;
        }
    }
}

} // namespace
