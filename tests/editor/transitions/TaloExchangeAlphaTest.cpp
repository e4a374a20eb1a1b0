#include "TaloExchangeAlpha.h"

#include "RecordingDx8.h"
#include "TaloExchange.h"
#include "TaloExchangeTexture.h"
#include "TransitionPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A second picture that is not opaque everywhere (here under a colour key) is drawn on its own
// first, so what lies behind it shows through.
TEST(TTaloExchangeAlpha, TheTwoPicturesFillTheViewFromTheirDepths) {
    TPictures pictures(MakeRecordingDx8());
    pictures.second->SetKeyTolerance(10);
    ASSERT_FALSE(pictures.second->Opaque);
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

// With an opaque second picture one draw mixes both: the first one's quad carries the second
// picture's window as its second texture coordinate, and the stages light each picture on its
// own before the mix. The states are as before afterwards.
TEST(TTaloExchangeAlpha, AnOpaqueSecondPictureIsMixedInOneDraw) {
    TPictures pictures(MakeRecordingDx8());
    ASSERT_TRUE(pictures.second->Opaque);
    TTaloExchangeAlpha alpha(pictures.dx8.get(), 1, pictures.first.get(), pictures.second.get(), 66,
                             66, 54, false);
    ASSERT_TRUE(pictures.dx8->BeginScene());
    Recorder(*pictures.dx8).Forget();
    ASSERT_EQ(alpha.Render(0.25f), 1);
    const auto& draws = Recorder(*pictures.dx8).Draws();
    ASSERT_EQ(draws.size(), 1u);
    const TkvPipelineState& state = draws[0].State;
    EXPECT_EQ(state.Texture, pictures.first->Texture.get());
    EXPECT_EQ(state.Texture1, pictures.second->Texture.get());
    EXPECT_EQ(state.FVF, kvFVF_PosNormalDiffuseTex2);
    EXPECT_EQ(state.RS(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(state.RS(D3DRS_SPECULARENABLE), 1u);
    EXPECT_FLOAT_EQ(state.World.m[3][2], 0.99f * 66);
    const struct {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    } stages[] = {
        {0, D3DTSS_COLOROP, D3DTOP_ADD},
        {0, D3DTSS_COLORARG2, D3DTA_SPECULAR},
        {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
        {0, D3DTSS_RESULTARG, D3DTA_TEMP},
        {1, D3DTSS_COLOROP, D3DTOP_ADD},
        {1, D3DTSS_TEXCOORDINDEX, 1},
        {2, D3DTSS_COLOROP, D3DTOP_LERP},
        {2, D3DTSS_COLORARG0, D3DTA_TEMP | D3DTA_ALPHAREPLICATE},
        {3, D3DTSS_COLOROP, D3DTOP_SUBTRACT},
        {3, D3DTSS_COLORARG2, D3DTA_SPECULAR},
    };
    for (const auto& c : stages)
        EXPECT_EQ(state.StageStates[c.stage][c.type], c.value) << c.stage << " " << c.type;
    ASSERT_EQ(draws[0].Vertices.size(), 6u);
    const TkvRecordedVertex& corner = draws[0].Vertices[0];
    EXPECT_FLOAT_EQ(corner.x, -33);
    EXPECT_FLOAT_EQ(corner.z, 0);
    EXPECT_EQ(corner.diffuse >> 24, 191u);
    EXPECT_FLOAT_EQ(corner.v, pictures.first->vMin);
    EXPECT_FLOAT_EQ(corner.v1, pictures.second->vMin);
    EXPECT_FLOAT_EQ(draws[0].Vertices[2].u1, pictures.second->uMax);

    const TkvPipelineState& after = pictures.dx8->Device->State();
    EXPECT_EQ(after.Texture1, nullptr);
    EXPECT_EQ(after.FVF, kvFVF_PosNormalDiffuseTex);
    EXPECT_EQ(after.RS(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(after.RS(D3DRS_ALPHATESTENABLE), 1u);
    EXPECT_EQ(after.TSS(D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ(after.TSS(D3DTSS_RESULTARG), D3DTA_CURRENT);
    for (DWORD stage = 1; stage < kvStageCount; ++stage)
        EXPECT_EQ(after.TSS(D3DTSS_COLOROP, stage), DWORD(D3DTOP_DISABLE)) << stage;

    // Faded to nothing, the second picture is drawn alone, as the two draws leave it.
    Recorder(*pictures.dx8).Forget();
    ASSERT_EQ(alpha.Render(1), 1);
    ASSERT_EQ(Recorder(*pictures.dx8).Draws().size(), 2u);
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
    ASSERT_EQ(draws.size(), 2u); // one draw a frame mixes both pictures
    D3DXMATRIX own, combined;
    D3DXMatrixTranslation(&own, 0, 0, 0.99f * 66);
    D3DXMatrixMultiply(&combined, &own, &turn);
    EXPECT_EQ(draws[0].State.World, combined);
    EXPECT_EQ(draws[1].State.World, own);
}

TEST(TTaloExchangeAlpha, SoftwareFramesShowFirstThenSecondAndDependOnProgressAlone) {
    TPictures pictures(MakeSoftwareDx8());
    ASSERT_TRUE(pictures.dx8->Ready);
    TTaloExchange exchange(pictures.dx8.get(), pictures.first.get(), pictures.second.get(),
                           AlphaParameter(), 66, 66, 66 / 1.2222222f, false);
    auto frameAt = [&](float progress) { return RenderedFrame(*pictures.dx8, exchange, progress); };
    ExpectShows(frameAt(0), picFirst, "alpha-at-0");
    ExpectShows(frameAt(1), picSecond, "alpha-at-1");
    const QImage fresh = ExpectFrameDependsOnProgressAlone(frameAt);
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

// Mixed in one draw, each pixel is within 2 of the pictures drawn one after the other, where the
// specular highlight (strongest in the top left) lifts the bright markers past white too.
TEST(TTaloExchangeAlpha, OneDrawGivesThePixelsOfTwo) {
    TPictures pictures(MakeSoftwareDx8());
    ASSERT_TRUE(pictures.dx8->Ready);
    TTaloExchange exchange(pictures.dx8.get(), pictures.first.get(), pictures.second.get(),
                           AlphaParameter(), 66, 66, 66 / 1.2222222f, false);
    auto* fade = dynamic_cast<TTaloExchangeAlpha*>(exchange.Engine.get());
    ASSERT_NE(fade, nullptr);
    auto frameAt = [&](float progress, bool onePass) {
        fade->OnePass = onePass;
        pictures.dx8->ClearColor = 0xFF00FF00;
        EXPECT_TRUE(pictures.dx8->BeginFrame());
        EXPECT_EQ(exchange.Render(progress), 1);
        pictures.dx8->EndScene();
        return pictures.dx8->Device->FrameImage().convertToFormat(QImage::Format_RGB32);
    };
    // The highlight is there to be clamped: the first picture's yellow marker turns whitish.
    EXPECT_GT(qBlue(frameAt(0, false).pixel(5, 5)), 8);
    for (float progress : {0.02f, 0.25f, 0.5f, 0.75f, 0.98f}) {
        const QImage apart = frameAt(progress, false), mixed = frameAt(progress, true);
        int worst = 0;
        for (int y = 0; y < apart.height(); ++y)
            for (int x = 0; x < apart.width(); ++x) {
                const QRgb a = apart.pixel(x, y), m = mixed.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(m)),
                                  std::abs(qGreen(a) - qGreen(m)), std::abs(qBlue(a) - qBlue(m))});
            }
        EXPECT_LE(worst, 2) << progress;
        if (worst > 2) {
            apart.save(QString("failed-alpha-apart-%1.png").arg(progress));
            mixed.save(QString("failed-alpha-mixed-%1.png").arg(progress));
        }
    }
}

} // namespace
