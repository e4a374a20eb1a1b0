/*
 * Tests the particle decoration helpers and the paper particle effect against a recording Direct3D
 * 8 device, with a manual clock installed through TScopedClock wherever waiting or time matters. A
 * typical test builds a paper decoration with CreateParticles from a parameter record made by
 * ParOf, advances it with Update inside a TScene, and then checks the clock fields, particle
 * positions, materials and recorded draw calls. Tests that depend on random placement or colours
 * set TaloPublic::RandSeed first, so each run produces the same particles. A decoration built
 * while the device is already inside a scene is not Ready and has Duration 0, so most tests create
 * it before opening the scene.
 */
#include "TaloAnimate.h"
#include "TaloAnimatePaper.h"

#include "Clock.h"
#include "RecordingDx8.h"
#include "TaloPublic.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TaloAnimate;

namespace {

// Only the type, count and colour list are set; every other field keeps its default. The int16_t
// casts pass counts such as 1500 and -5 through unchanged, so CreateParticles' clamping can be
// tested.
TaloPublic::TTaloAnimatePar ParOf(int type, int count, std::vector<ZonFiles::TColor> colors = {}) {
    TaloPublic::TTaloAnimatePar par;
    par.DecorationType = int16_t(type);
    par.Count = int16_t(count);
    par.Colors = std::move(colors);
    return par;
}

// Inside a recorded frame for the scope.
struct TScene {
    explicit TScene(TkvDx8& dx8) : dx8(dx8) { dx8.BeginFrame(); }
    // Ending the frame in the destructor means a failed ASSERT that returns early from a test
    // still closes the scene, and brace scopes in the tests decide where each frame ends.
    ~TScene() { dx8.EndScene(); }
    TkvDx8& dx8;
};

} // namespace

TEST(TaloAnimate, NamesAndLines) {
    // The expected string shows the pattern: prefix, an index running from 1 to count, then the
    // suffix, with each name followed by CR LF. An empty prefix or a zero count gives an empty
    // list.
    EXPECT_EQ(MakeNameList("/a/Snow", ".bmp", 3),
              "/a/Snow1.bmp\r\n/a/Snow2.bmp\r\n/a/Snow3.bmp\r\n");
    EXPECT_EQ(MakeNameList("", ".bmp", 3), "");
    EXPECT_EQ(MakeNameList("x", ".bmp", 0), "");
    // Only complete CR LF pairs are counted: trailing text without a terminator adds nothing, and
    // a lone LF or CR counts as zero.
    EXPECT_EQ(CountLines("a\r\nb\r\nc"), 2);
    EXPECT_EQ(CountLines("a\nb\r"), 0);
    EXPECT_EQ(CountLines("\r\n\r\n"), 2);
}

TEST(TaloAnimate, BlendedNormalsLeanTowardsTheirSum) {
    TTaloVertex three[3] = {MakeVertex(0, 0, 0, 1, 0, 0), MakeVertex(0, 0, 0, 0, 1, 0),
                            MakeVertex(0, 0, 0, 0, 0, 1)};
    // For the three unit axes, vertex 0 ends with nx 2.1 (0.3 + 1.8) and ny 1.8, and vertex 2 ends
    // with nz 2.1. The blend therefore scales the normals up and does not renormalise them.
    BlendNormals3(three);
    EXPECT_FLOAT_EQ(three[0].nx, 0.3f + 1.8f);
    EXPECT_FLOAT_EQ(three[0].ny, 1.8f);
    EXPECT_FLOAT_EQ(three[2].nz, 2.1f);
    TTaloVertex four[4] = {MakeVertex(0, 0, 0, 1, 1, 1), MakeVertex(0, 0, 0, -1, 1, 1),
                           MakeVertex(0, 0, 0, -1, -1, 1), MakeVertex(0, 0, 0, 1, -1, 1)};
    // The four normals are symmetric around +z, so their x and y parts nearly cancel: nx drops to
    // 0.05 while nz grows to 0.05 + 4 × 0.237.
    BlendNormals4(four);
    EXPECT_FLOAT_EQ(four[0].nx, 0.05f);
    EXPECT_FLOAT_EQ(four[0].nz, 0.05f + 0.237f * 4);
}

TEST(TaloAnimate, WaitDeviceScene) {
    talo::TManualClock clock;
    talo::TScopedClock scoped(clock);
    auto dx8 = MakeRecordingDx8();
    // The second argument is the scene state to wait for. A null device fails at once, and a state
    // already matching succeeds at once.
    EXPECT_FALSE(WaitDeviceScene(nullptr, false));
    EXPECT_TRUE(WaitDeviceScene(dx8.get(), false));
    EXPECT_FALSE(WaitDeviceScene(dx8.get(), true));
    // A wait that never matches polls exactly SceneWaitPolls times, with one sleep per poll,
    // before it returns false.
    EXPECT_EQ(clock.SleepCalls(), uint64_t(SceneWaitPolls));
    dx8->BeginFrame();
    EXPECT_TRUE(WaitDeviceScene(dx8.get(), true));
    dx8->EndScene();
}

TEST(TTaloBaseAnimate, Clock) {
    auto dx8 = MakeRecordingDx8();
    // Built outside a scene, the decoration is Ready and keeps its duration. In the table below,
    // StepFactor is the elapsed milliseconds since the previous update divided by 25 (100 → 4, 40
    // → 1.6).
    TTaloBaseAnimate clock(dx8.get(), 1000, 5);
    EXPECT_TRUE(clock.Ready);
    EXPECT_EQ(clock.Duration, 1000u);
    const struct {
        uint32_t time;
        bool result;
        uint32_t current;
        float step;
    } updates[] = {
        {100, true, 100, 4},     // the first step counts from 0
        {140, true, 140, 1.6f},  // 40 ms
        {140, true, 140, 0},     // no time
        {100, true, 100, 0},     // earlier: no step backwards
        {1000, true, 1000, 36},  // at the duration
        {1001, false, 1000, 36}, // past it nothing changes
    };
    // When time moves backwards, the step is 0 but CurrentTime still follows the time down to 100.
    // That is why the update at 1000 counts 900 ms (step 36) and not 860. Past Duration, Update
    // returns false and leaves both fields alone.
    for (const auto& u : updates) {
        EXPECT_EQ(clock.Update(u.time), u.result) << u.time;
        EXPECT_EQ(clock.CurrentTime, u.current) << u.time;
        EXPECT_FLOAT_EQ(clock.StepFactor, u.step) << u.time;
    }
    // Reset accepts a start time up to Duration and zeroes StepFactor. A later start is refused,
    // and StartTime is kept.
    EXPECT_TRUE(clock.Reset(1000));
    EXPECT_EQ(clock.StartTime, 1000u);
    EXPECT_EQ(clock.StepFactor, 0);
    EXPECT_FALSE(clock.Reset(1001));
    EXPECT_EQ(clock.StartTime, 1000u);
}

TEST(TTaloBaseAnimate, ADeviceInASceneEndsTheDecorationAtOnce) {
    talo::TManualClock clock;
    talo::TScopedClock scoped(clock);
    auto dx8 = MakeRecordingDx8();
    TScene scene(*dx8);
    // The TScene above is already open, so this constructor sees a device inside a scene: Ready
    // stays false and Duration is forced to 0.
    TTaloBaseAnimate base(dx8.get(), 5000, 10);
    EXPECT_FALSE(base.Ready);
    EXPECT_EQ(base.Duration, 0u);
    TaloPublic::RandSeed = 1;
    auto paper = CreateParticles<TTaloPaper>(dx8.get(), 5000, ParOf(1, 10));
    EXPECT_EQ(paper->Duration, 0u);
    EXPECT_EQ(paper->Particles.size(), 10u); // the particles are still made
    // With Duration 0, time 0 is still within the decoration, but time 1 is past it.
    EXPECT_TRUE(paper->Update(0));
    EXPECT_FALSE(paper->Update(1));
}

TEST(TTaloBasePaper, CountsAreHeldToTheirRange) {
    auto dx8 = MakeRecordingDx8();
    const struct {
        int count;
        size_t particles;
    } cases[] = {{1500, 1000}, {1000, 1000}, {7, 7}, {0, 0}, {-5, 0}};
    // The count is clamped to the range 0 to 1000, and the Particles and Materials vectors are
    // always sized to the clamped count.
    for (const auto& c : cases) {
        auto paper = CreateParticles<TTaloPaper>(dx8.get(), 1000, ParOf(1, c.count));
        EXPECT_EQ(paper->Count, int(c.particles)) << c.count;
        EXPECT_EQ(paper->Particles.size(), c.particles) << c.count;
        EXPECT_EQ(paper->Materials.size(), c.particles) << c.count;
    }
}

TEST(TTaloBasePaper, MaterialColours) {
    auto dx8 = MakeRecordingDx8();
    TaloPublic::RandSeed = 7;
    // An empty list gives random colours, whose alpha is 255/256.
    auto random = CreateParticles<TTaloPaper>(dx8.get(), 1000, ParOf(1, 20));
    for (const D3DMATERIAL8& m : random->Materials) {
        EXPECT_FLOAT_EQ(m.Diffuse.a, 0.99609375f);
        EXPECT_EQ(m.Diffuse, m.Ambient);
    }
    // A list of red and blue: every particle takes one of them.
    auto listed = CreateParticles<TTaloPaper>(dx8.get(), 1000, ParOf(1, 20, {0x0000FF, 0xFF0000}));
    int reds = 0;
    for (const D3DMATERIAL8& m : listed->Materials) {
        const bool red = m.Diffuse.r > 0.99f / 1.01f && m.Diffuse.b == 0;
        const bool blue = m.Diffuse.b > 0.99f / 1.01f && m.Diffuse.r == 0;
        EXPECT_TRUE(red || blue);
        reds += red;
        EXPECT_FLOAT_EQ(m.Diffuse.a, 1);
        // A listed colour fills Diffuse with full alpha, Emissive is Diffuse divided by 1.5 (alpha
        // included), Specular is 0.8 and Power is 4.
        EXPECT_FLOAT_EQ(m.Emissive.r, m.Diffuse.r / 1.5f);
        EXPECT_FLOAT_EQ(m.Emissive.a, 1 / 1.5f);
        EXPECT_FLOAT_EQ(m.Specular.g, 0.8f);
        EXPECT_FLOAT_EQ(m.Power, 4);
    }
    // With seed 7 and 20 particles, both colours appear, so the colour is chosen per particle
    // rather than once for all.
    EXPECT_GT(reds, 0);
    EXPECT_LT(reds, 20);
    // The random-colour flag wins over the list.
    TaloPublic::TTaloAnimatePar flagged = ParOf(1, 5, {0x0000FF});
    flagged.RandomColor = 1;
    auto random2 = CreateParticles<TTaloPaper>(dx8.get(), 1000, flagged);
    for (const D3DMATERIAL8& m : random2->Materials)
        EXPECT_FLOAT_EQ(m.Diffuse.a, 0.99609375f);
}

TEST(TTaloBasePaper, StepValue) {
    auto dx8 = MakeRecordingDx8();
    // A count of 0 gives no particles; the decoration serves only as a way to call StepValue.
    auto paper = CreateParticles<TTaloPaper>(dx8.get(), 1000, ParOf(1, 0));
    const struct {
        float value, speed, speedMin, speedMax, min, max;
        int mode;
        float step;
        float newValue, newSpeed;
        bool result;
    } cases[] = {
        {5, 2, -1, 1, 0, 6, smClamp, 2, 6, 1, true},        // speed held first, then the value
        {5, -3, -1, 1, 0, 6, smClamp, 1, 4, -1, true},      // speed raised to its minimum
        {0.5f, -1, -1, 1, 0, 10, smClamp, 1, 0, -1, true},  // clamped below
        {0.5f, -1, -1, 1, 0, 10, smWrap, 1, 10, -1, false}, // wraps to the top
        {9.5f, 1, -1, 1, 0, 10, smWrap, 1, 0, 1, false},    // wraps to the bottom
        {9.5f, 1, -1, 1, 0, 10, smFree, 1, 10.5f, 1, true}, // free
        {3, 0.5f, -1, 1, 0, 10, smWrap, 2, 4, 0.5f, true},  // inside: no wrap
        {3, 0.5f, -1, 1, 0, 10, smWrap, 0, 3, 0.5f, true},  // a step of 0 does not move
    };
    for (const auto& c : cases) {
        // StepValue multiplies the speed by StepFactor, so setting it directly fixes the step
        // size. Trace of the first case: speed 2 is clamped to 1, then 5 + 1 × 2 = 7 is clamped to
        // the maximum 6.
        paper->StepFactor = c.step;
        float value = c.value, speed = c.speed;
        EXPECT_EQ(
            paper->StepValue(value, speed, c.speedMin, c.speedMax, 0, 0, c.min, c.max, c.mode),
            c.result)
            << c.value << " mode " << c.mode;
        // A wrap moves the value to the opposite bound (0.5 − 1 becomes 10, and 10.5 becomes 0)
        // and makes StepValue return false. Clamping and free movement return true.
        EXPECT_FLOAT_EQ(value, c.newValue) << c.value << " mode " << c.mode;
        EXPECT_FLOAT_EQ(speed, c.newSpeed) << c.value << " mode " << c.mode;
    }
}

TEST(TTaloBasePaper, FadeInAndOut) {
    auto dx8 = MakeRecordingDx8();
    const struct {
        uint32_t duration, time;
        float alpha;
    } cases[] = {
        {10000, 0, 0},       {10000, 1500, 0.5f}, {10000, 3000, 1},       {10000, 5000, 1},
        {10000, 8500, 0.5f}, {10000, 10000, 0},   {4000, 2000, 2.0f / 3}, // never full
    };
    // The fade rises over the first 3000 ms and falls over the last 3000 ms. With duration 4000 at
    // time 2000, both ramps give 2000 / 3000, so the alpha is 2/3.
    for (const auto& c : cases) {
        auto paper = CreateParticles<TTaloPaper>(dx8.get(), c.duration, ParOf(1, 2));
        // The scene is opened after CreateParticles, so the decoration is Ready and keeps its
        // duration.
        TScene scene(*dx8);
        EXPECT_TRUE(paper->Update(c.time));
        EXPECT_FLOAT_EQ(paper->FadeAlpha, c.alpha) << c.duration << " " << c.time;
        // Every particle's diffuse alpha is the fade.
        for (const D3DMATERIAL8& m : paper->Materials)
            EXPECT_FLOAT_EQ(m.Diffuse.a, c.alpha);
    }
}

TEST(TTaloPaper, DrawsEachParticleWithItsOwnMaterialAndTheFramework) {
    auto dx8 = MakeRecordingDx8();
    TaloPublic::RandSeed = 3;
    auto paper = CreateParticles<TTaloPaper>(dx8.get(), 10000, ParOf(1, 3));
    auto& recorder = Recorder(*dx8);
    {
        TScene scene(*dx8);
        // Clearing the recorder after BeginFrame leaves only the draws issued by this Update.
        recorder.Forget();
        ASSERT_TRUE(paper->Update(5000));
    }
    ASSERT_EQ(recorder.Draws().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const TkvRecordedDraw& draw = recorder.Draws()[i];
        EXPECT_EQ(draw.Type, D3DPT_TRIANGLELIST);
        EXPECT_EQ(draw.PrimitiveCount, 2u);
        // Two triangles per particle, with a stride of 24 bytes: three position floats and three
        // normal floats.
        EXPECT_EQ(draw.Stride, 24u);
        const TkvPipelineState& s = draw.State;
        EXPECT_EQ(s.FVF, kvFVF_PosNormal);
        EXPECT_EQ(s.RS(D3DRS_LIGHTING), 1u);
        EXPECT_EQ(s.RS(D3DRS_AMBIENT), 0x00202020u);
        EXPECT_EQ(s.RS(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
        EXPECT_EQ(s.RS(D3DRS_ALPHABLENDENABLE), 1u);
        EXPECT_EQ(s.RS(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
        EXPECT_EQ(s.RS(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
        EXPECT_EQ(s.TSS(D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG1));
        EXPECT_EQ(s.TSS(D3DTSS_COLORARG1), D3DTA_DIFFUSE);
        EXPECT_TRUE(s.LightEnabled);
        EXPECT_EQ(s.Light.Type, D3DLIGHT_DIRECTIONAL);
        // The material is set per draw, so each particle's colour and fade reach the device
        // separately.
        EXPECT_EQ(s.Material, paper->Materials[i]);
        // The particle's place is the world transform's translation.
        const TTaloParticle& p = paper->Particles[i];
        EXPECT_FLOAT_EQ(s.World.m[3][0], p.X);
        EXPECT_FLOAT_EQ(s.World.m[3][1], p.Y);
        EXPECT_FLOAT_EQ(s.World.m[3][2], p.Z);
    }
    // Outside a scene nothing is drawn, and the clock still answers.
    recorder.Forget();
    // Time 5040 is still within the 10000 ms duration, so Update returns true even though no scene
    // is open.
    EXPECT_TRUE(paper->Update(5040));
    EXPECT_TRUE(recorder.Draws().empty());
}

TEST(TTaloPaper, ParticlesStartInsideTheViewAndKeepToTheirBounds) {
    auto dx8 = MakeRecordingDx8();
    TaloPublic::RandSeed = 11;
    // With 200 particles, the start checks below cover a broad sample of the random placement
    // inside the view cone.
    auto paper = CreateParticles<TTaloPaper>(dx8.get(), 60000, ParOf(1, 200));
    for (const TTaloParticle& p : paper->Particles) {
        EXPECT_GE(p.Z, 20);
        EXPECT_LE(p.Z, 100);
        EXPECT_LE(std::fabs(p.Y), TanEighthPi * p.Z + 1e-4f);
        // The horizontal bound is the vertical one widened by ViewAspect.
        EXPECT_LE(std::fabs(p.X), TanEighthPi * p.Z * TaloPublic::ViewAspect + 1e-4f);
    }
    uint32_t time = 0;
    for (int frame = 0; frame < 300; ++frame) {
        // Every 50th frame jumps 250 ms instead of 40, so the bounds are also checked after large
        // steps.
        time += frame % 50 == 0 ? 250 : 40;
        TScene scene(*dx8);
        ASSERT_TRUE(paper->Update(time));
        for (const TTaloParticle& p : paper->Particles) {
            // The bounds are looser than at the start: depth is widened by 4, and a further 0.13 ×
            // 10 is allowed on each side.
            const float h = TanEighthPi * (4 + p.Z) + 0.13f * 10, w = h * TaloPublic::ViewAspect;
            ASSERT_GE(p.Z, 23);
            ASSERT_LE(p.Z, 97);
            ASSERT_LE(std::fabs(p.Y), h);
            ASSERT_LE(std::fabs(p.X), w);
            // Particles always spin (AngleSpeed at least 0.05) and always fall (VY at most −0.04).
            ASSERT_LE(std::fabs(p.AxisX), 1);
            ASSERT_GE(p.AngleSpeed, 0.05f);
            ASSERT_LE(p.VY, -0.04f);
        }
    }
}
