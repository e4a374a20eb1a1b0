/*
 * Tests that TTaloExchange picks its drawing engine from the parameter's family and kind, copies
 * the parameter's fields, and owns only a picture texture it created itself. They also check that
 * TTaloBackFace builds a one- or two-sided rectangle at 0.99 of the depth, draws it with its own
 * states and a one-shot world matrix, and shows the picture upright on the software device. Each
 * test clears the recorder just before the render it checks, so only that render's draws are
 * counted.
 */
#include "TaloExchange.h"

#include "RecordingDx8.h"
#include "TaloBackFace.h"
#include "TaloExchangeTexture.h"
#include "TransitionPictures.h"

#include <gtest/gtest.h>

namespace {

using namespace transitionpictures;

using TPictures = TTwoPictures;

// Each case gives family, kind, whether any engine exists, and what Render returns. A family with
// no engine, or a kind outside its family's range (family 6 kind 0 or 31, family 7 kind 36, family
// 8 kind 3), returns 0 and issues no draw.
TEST(TTaloExchange, EngineByFamily) {
    TPictures pictures(MakeRecordingDx8());
    const struct {
        int family, kind;
        bool engine;
        int drawn;
    } cases[] = {
        {0, 1, true, 1},   {0, 2, true, 0},  {1, 3, true, 1}, {2, 1, false, 0}, {3, 1, false, 0},
        {5, 1, false, 0},  {6, 1, true, 1},  {6, 3, true, 1}, {6, 4, true, 1},  {6, 30, true, 1},
        {6, 0, true, 0},   {6, 31, true, 0}, {7, 1, true, 1}, {7, 22, true, 1}, {7, 0, true, 0},
        {7, 36, true, 0},  {8, 1, true, 1},  {8, 2, true, 1}, {8, 3, true, 0},  {9, 1, false, 0},
        {-1, 1, false, 0},
    };
    // One scene serves every case. The Forget before each render keeps one case's draws out of the
    // next case's count.
    ASSERT_TRUE(pictures.dx8->BeginScene());
    for (const auto& c : cases) {
        TaloPublic::TTaloExchangeParameter parameter;
        parameter.Family = int16_t(c.family);
        parameter.Kind = int16_t(c.kind);
        TTaloExchange exchange(pictures.dx8.get(), pictures.first.get(), pictures.second.get(),
                               parameter, 66, 66, 54, false);
        // Some families build Engine and others Engine1, so the check accepts either.
        EXPECT_EQ(exchange.Engine != nullptr || exchange.Engine1 != nullptr, c.engine) << c.family;
        EXPECT_EQ(exchange.Family, c.family);
        EXPECT_EQ(exchange.Kind, c.kind);
        // The mesh family always shows the incoming picture behind its face, the geometric
        // family behind the pieces of kinds 4 to 30.
        const bool backFace = c.family == 1 || (c.family == 6 && c.kind >= 4 && c.kind <= 30);
        EXPECT_EQ(exchange.BackFace != nullptr, backFace) << c.family << " " << c.kind;
        EXPECT_EQ(exchange.HasBackFace, backFace) << c.family << " " << c.kind;
        Recorder(*pictures.dx8).Forget();
        EXPECT_EQ(exchange.Render(0.5f), c.drawn) << c.family << " " << c.kind;
        EXPECT_EQ(Recorder(*pictures.dx8).Draws().empty(), c.drawn == 0);
    }
}

// With a null second picture the exchange creates its own texture, held in OwnSecond, and that
// texture has no Texture. The caller's first picture is only referenced and never owned.
TEST(TTaloExchange, CopiesTheParameterAndOwnsOnlyTheTexturesItMade) {
    TPictures pictures(MakeRecordingDx8());
    TaloPublic::TTaloExchangeParameter parameter;
    parameter.Family = 0, parameter.Kind = 1, parameter.Pattern = 3, parameter.Variant = 2;
    parameter.Spread = 7, parameter.Columns = 12, parameter.Rows = 9, parameter.Diagonal = 1;
    parameter.AlphaWipe = 1, parameter.Color = 0x123456, parameter.Texture3 = "c.bmp";
    TTaloExchange exchange(pictures.dx8.get(), pictures.first.get(), nullptr, parameter, 100.2f,
                           100.2f, 80, true);
    EXPECT_EQ(exchange.FirstTexture, pictures.first.get());
    EXPECT_FALSE(exchange.OwnFirst);
    ASSERT_TRUE(exchange.OwnSecond);
    EXPECT_EQ(exchange.SecondTexture, exchange.OwnSecond.get());
    EXPECT_FALSE(exchange.SecondTexture->Texture);
    EXPECT_EQ(exchange.Pattern, 3);
    EXPECT_EQ(exchange.Variant, 2);
    EXPECT_EQ(exchange.Spread, 7);
    EXPECT_EQ(exchange.Columns, 12);
    EXPECT_EQ(exchange.Rows, 9);
    EXPECT_TRUE(exchange.Diagonal);
    EXPECT_TRUE(exchange.AlphaWipe);
    EXPECT_EQ(exchange.Color, 0x123456);
    EXPECT_EQ(exchange.Texture3, "c.bmp");
    // Without a second picture only the first is drawn (the subtitles' come and go).
    ASSERT_TRUE(pictures.dx8->BeginScene());
    Recorder(*pictures.dx8).Forget();
    // With one real picture the render returns 1 after a single draw.
    EXPECT_EQ(exchange.Render(0.5f), 1);
    EXPECT_EQ(Recorder(*pictures.dx8).Draws().size(), 1u);
}

// Width 215.6 and height 176.4 are halved to the corners w = 107.8 and h = 88.2. The six front
// vertices form two triangles covering the picture's u/v window, with the v range running from
// bottom to top.
TEST(TTaloBackFace, RectangleSidesAndPlace) {
    TPictures pictures(MakeRecordingDx8());
    const TTaloExchangeTexture& t = *pictures.first;
    for (bool twoSided : {false, true}) {
        TTaloBackFace face(pictures.dx8.get(), pictures.first.get(), 215.6f, 215.6f, 176.4f,
                           twoSided);
        EXPECT_EQ(face.TriangleCount, twoSided ? 4 : 2);
        const float w = 107.8f, h = 88.2f;
        const float front[6][4] = {{-w, -h, t.uMin, t.vMin}, {-w, h, t.uMin, t.vMax},
                                   {w, h, t.uMax, t.vMax},   {-w, -h, t.uMin, t.vMin},
                                   {w, h, t.uMax, t.vMax},   {w, -h, t.uMax, t.vMin}};
        // The back copy swaps the second and third vertex of each triangle. This reverses the
        // winding so the back face is not culled, while its normal stays at -1.
        const int backOrder[6] = {0, 2, 1, 3, 5, 4};
        for (int k = 0; k < 6; ++k) {
            EXPECT_FLOAT_EQ(face.Vertices[k].x, front[k][0]);
            EXPECT_FLOAT_EQ(face.Vertices[k].y, front[k][1]);
            EXPECT_FLOAT_EQ(face.Vertices[k].u, front[k][2]);
            EXPECT_FLOAT_EQ(face.Vertices[k].v, front[k][3]);
            EXPECT_EQ(face.Vertices[k].nz, -1.0f);
            EXPECT_EQ(face.Vertices[k].color, 0xFFFFFFFFu);
            if (!twoSided) continue;
            const TkvVertex& b = face.Vertices[6 + k];
            EXPECT_FLOAT_EQ(b.x, front[backOrder[k]][0]);
            EXPECT_FLOAT_EQ(b.y, front[backOrder[k]][1]);
            EXPECT_FLOAT_EQ(b.u, front[backOrder[k]][2]);
            EXPECT_EQ(b.nz, -1.0f);
        }
        // The face is placed at 0.99 of the depth, here 0.99 × 215.6 = 213.444.
        EXPECT_FLOAT_EQ(face.World.m[3][2], 0.99f * 215.6f);
    }
}

// OneShotWorld replaces the world matrix for the next render only. The second render falls back to
// face.World.
TEST(TTaloBackFace, StatesAndOneShotMatrix) {
    TPictures pictures(MakeRecordingDx8());
    TTaloBackFace face(pictures.dx8.get(), pictures.second.get(), 217.8f, 217.8f, 178.2f, false);
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, 1);
    face.OneShotWorld = &turn;
    Recorder(*pictures.dx8).Forget();
    ASSERT_TRUE(face.Render());
    ASSERT_TRUE(face.Render());
    const auto& draws = Recorder(*pictures.dx8).Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].State.World, turn);
    EXPECT_EQ(draws[1].State.World, face.World);
    const TkvPipelineState& s = draws[1].State;
    EXPECT_EQ(s.RS(D3DRS_SPECULARENABLE), 0u);
    EXPECT_EQ(s.RS(D3DRS_LIGHTING), 1u);
    EXPECT_EQ(s.TSS(D3DTSS_ALPHAARG1), D3DTA_DIFFUSE);
    EXPECT_EQ(s.TSS(D3DTSS_ALPHAARG2), D3DTA_TEXTURE);
    EXPECT_EQ(s.TSS(D3DTSS_COLORARG2), D3DTA_DIFFUSE);
    EXPECT_EQ(s.Light.Direction, (D3DVECTOR{0, 0, 1}));
    EXPECT_EQ(s.Light.Range, 1000.0f);
    EXPECT_EQ(s.Texture, pictures.second->Texture.get());
    // Far plane 220: the face at 0.99 × 217.8 lies inside the view.
    D3DXVECTOR4 clip;
    // Dividing the transformed z by w gives the normalised depth. A value between 0.99 and 1 means
    // the face sits just in front of the far plane instead of being clipped behind it.
    const D3DXVECTOR3 centre{0, 0, 0.99f * 217.8f};
    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, &s.View, &s.Projection);
    D3DXVec3Transform(&clip, &centre, &viewProjection);
    EXPECT_LT(clip.z / clip.w, 1.0f);
    EXPECT_GT(clip.z / clip.w, 0.99f);

    // An empty file name leaves the picture without a Texture, so Render returns false and draws
    // nothing.
    TTaloExchangeTexture empty(pictures.dx8.get(), "");
    TTaloBackFace nothing(pictures.dx8.get(), &empty, 215.6f, 215.6f, 176.4f, false);
    Recorder(*pictures.dx8).Forget();
    EXPECT_FALSE(nothing.Render());
    EXPECT_TRUE(Recorder(*pictures.dx8).Draws().empty());
}

TEST(TTaloBackFace, SoftwareFrameShowsThePictureUpright) {
    TPictures pictures(MakeSoftwareDx8());
    ASSERT_TRUE(pictures.dx8->Ready);
    // 215.6 / 1.2222222 keeps the 352 × 288 frame's shape. With the green clear colour, any pixel
    // the face leaves uncovered would spoil the match with the second picture.
    TTaloBackFace face(pictures.dx8.get(), pictures.second.get(), 215.6f, 215.6f,
                       215.6f / 1.2222222f, false);
    pictures.dx8->ClearColor = 0xFF00FF00;
    ASSERT_TRUE(pictures.dx8->BeginFrame());
    ASSERT_TRUE(face.Render());
    pictures.dx8->EndScene();
    ExpectShows(pictures.dx8->Device->FrameImage(), picSecond, "back-face");
}

} // namespace
