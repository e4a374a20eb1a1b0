// Frames per second of the software device at 720 × 576: two textured planes as a transition
// draws them, a cross fade with the transitions' states (one general program against one for
// each shape of the fragment shader), a lit mesh of 2000 triangles as a decoration draws it, and
// the read of the frame as 24-bit rows that a making run does for every frame. Then the draw-call
// cost of the busiest decorations: many small draws, each after a change of world matrix, material
// or light.
#include "kvD3DX.h"
#include "kvGLDevice.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

struct TPlaneVertex {
    float x, y, z, nx, ny, nz;
    D3DCOLOR diffuse;
    float u, v;
};
struct TMeshVertex {
    float x, y, z, nx, ny, nz;
};

LPDIRECT3DTEXTURE8 MakeTexture(IDirect3DDevice8& device, uint32_t seed) {
    LPDIRECT3DTEXTURE8 texture;
    device.CreateTexture(1024, 1024, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    auto* texels = static_cast<uint32_t*>(locked.pBits);
    for (int i = 0; i < 1024 * 1024; ++i)
        texels[i] = 0xFF000000u | (uint32_t(i) * seed);
    texture->UnlockRect(0);
    return texture;
}

std::vector<TPlaneVertex> Plane(float w, float h, float z) {
    // 720 × 576 in a 1024² texture, clockwise as seen from the camera.
    const float u = 720.0f / 1024, v = 576.0f / 1024;
    TPlaneVertex a{-w / 2, -h / 2, z, 0, 0, -1, 0xFF00FF00, 0, 0};
    TPlaneVertex b{-w / 2, h / 2, z, 0, 0, -1, 0xFF00FF00, 0, v};
    TPlaneVertex c{w / 2, h / 2, z, 0, 0, -1, 0xFF00FF00, u, v};
    TPlaneVertex d{w / 2, -h / 2, z, 0, 0, -1, 0xFF00FF00, u, 0};
    return {a, b, c, a, c, d};
}

// A sphere-like band of 2000 triangles, 40 segments round and 25 rings.
std::vector<TMeshVertex> Mesh() {
    std::vector<TMeshVertex> vertices;
    const int segments = 40, rings = 25;
    auto point = [](int s, int r) {
        float a = float(s) / 40 * 6.2831853f, b = float(r) / 25 * 3.1415926f - 1.5707963f;
        float x = std::cos(b) * std::cos(a), y = std::sin(b), z = std::cos(b) * std::sin(a);
        return TMeshVertex{x * 20, y * 20, z * 20 + 100, x, y, z};
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            TMeshVertex p00 = point(s, r), p10 = point(s + 1, r), p01 = point(s, r + 1),
                        p11 = point(s + 1, r + 1);
            vertices.insert(vertices.end(), {p00, p01, p11, p00, p11, p10});
        }
    return vertices;
}

// A software device at 720 × 576 looking along z from just before the origin, a quarter turn of
// vertical view between `nearZ` and `farZ`; none, with the benchmark skipped, where there is no
// software OpenGL.
std::unique_ptr<IDirect3DDevice8> SoftwareDevice(benchmark::State& state, float nearZ, float farZ,
                                                 const TkvGLOptions& options = {}) {
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = 720;
    params.BackBufferHeight = 576;
    params.Windowed = 1;
    params.EnableAutoDepthStencil = 1;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    auto device = kvCreateGLDevice(D3DDEVTYPE_REF, params, options);
    if (!device) {
        state.SkipWithError("no software OpenGL device");
        return nullptr;
    }
    state.SetLabel(kvGLRendererName());
    D3DXMATRIX view, projection;
    D3DXVECTOR3 eye{0, 0, -0.001f}, at{0, 0, 0}, up{0, 1, 0};
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 3.1415926f / 4, 1.2222222f, nearZ, farZ);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    return device;
}

// The software device with the camera of the planes' benchmarks.
std::unique_ptr<IDirect3DDevice8> PlanesDevice(benchmark::State& state,
                                               const TkvGLOptions& options = {}) {
    auto device = SoftwareDevice(state, 10, 200, options);
    if (!device) return nullptr;
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    device->SetTransform(D3DTS_WORLD, &world);
    return device;
}

// The transitions' states for a lit, alpha-tested and blended draw with filtered textures.
void SetBlendedStates(IDirect3DDevice8& device) {
    device.SetRenderState(D3DRS_SPECULARENABLE, 1);
    device.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    device.SetRenderState(D3DRS_ALPHAREF, 1);
    device.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
}

void BM_SoftwareFrame720x576(benchmark::State& state) {
    auto device = PlanesDevice(state);
    if (!device) return;
    auto first = MakeTexture(*device, 2654435761u), second = MakeTexture(*device, 40503u);
    auto back = Plane(66 * 1.5f, 54 * 1.5f, 100), front = Plane(66, 54, 65.34f);
    auto mesh = Mesh();
    std::vector<uint8_t> frame(720 * 576 * 3);

    D3DLIGHT8 light;
    light.Diffuse = {1, 1, 1, 1};
    light.Specular = {0.8f, 0.8f, 0.8f, 1};
    light.Direction = {0.7f, -0.5f, 0.4f};
    device->SetLight(0, &light);
    device->LightEnable(0, 1);
    D3DMATERIAL8 material;
    material.Diffuse = material.Ambient = {0.8f, 0.3f, 0.2f, 0.996f};
    material.Specular = {0.8f, 0.8f, 0.8f, 1};
    material.Power = 40;
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_AMBIENT, 0x00202020);
    SetBlendedStates(*device);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);

    for (auto _ : state) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
        device->BeginScene();
        device->SetVertexShader(kvFVF_PosNormalDiffuseTex);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTexture(0, second);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, back.data(), sizeof(TPlaneVertex));
        device->SetTexture(0, first);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, front.data(), sizeof(TPlaneVertex));
        device->SetTexture(0, nullptr);
        device->SetVertexShader(kvFVF_PosNormal);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(mesh.size() / 3), mesh.data(),
                                sizeof(TMeshVertex));
        device->EndScene();
        device->ReadFrame(frame.data(), 720 * 3);
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoftwareFrame720x576)->Unit(benchmark::kMillisecond)->UseRealTime();

// A cross-fade frame at 720 × 576 with the transitions' states: the second picture whole
// behind, the first in front at the alpha of its corners, alpha test and blending on, lit with
// specular; then the frame read as 24-bit rows. Argument 0 draws with the one general program,
// 1 with a program for each shape of the fragment shader.
void BM_CrossFadeFrame720x576(benchmark::State& state) {
    TkvGLOptions options;
    options.ProgramPerShape = state.range(0) != 0;
    auto device = PlanesDevice(state, options);
    if (!device) return;
    auto first = MakeTexture(*device, 2654435761u), second = MakeTexture(*device, 40503u);
    auto back = Plane(66 * 1.5f, 54 * 1.5f, 100), front = Plane(66, 54, 65.34f);
    for (auto& corner : front)
        corner.diffuse = 0x80FFFFFF;
    std::vector<uint8_t> frame(720 * 576 * 3);

    D3DLIGHT8 light;
    light.Diffuse = light.Specular = {1, 1, 1, 1};
    light.Direction = {0, 0, 1};
    device->SetLight(0, &light);
    device->LightEnable(0, 1);
    D3DMATERIAL8 material;
    material.Diffuse = material.Ambient = {1, 1, 1, 1};
    device->SetMaterial(&material);
    SetBlendedStates(*device);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
    device->SetVertexShader(kvFVF_PosNormalDiffuseTex);

    for (auto _ : state) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
        device->BeginScene();
        device->SetTexture(0, second);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, back.data(), sizeof(TPlaneVertex));
        device->SetTexture(0, first);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, front.data(), sizeof(TPlaneVertex));
        device->EndScene();
        device->ReadFrame(frame.data(), 720 * 3);
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CrossFadeFrame720x576)
    ->ArgName("program_per_shape")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The decorations' camera and render states on a fresh software device.
std::unique_ptr<IDirect3DDevice8> DecorationDevice(benchmark::State& state) {
    auto device = SoftwareDevice(state, 5, 220);
    if (!device) return nullptr;
    device->LightEnable(0, 1);
    device->SetRenderState(D3DRS_AMBIENT, 0x00202020);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    return device;
}

// Where particle i sits on a frame: spread over the view at depth 60 to 160.
void PlaceParticle(D3DXMATRIX* world, int i, int frame) {
    D3DXMATRIX rotation, translation;
    D3DXMatrixRotationYawPitchRoll(&rotation, 0.01f * float(i + frame), 0.02f * float(i), 0.5f);
    D3DXMatrixTranslation(&translation, float(i % 40 - 20) * 2.5f, float(i / 40 % 25 - 12) * 2.5f,
                          60 + float(i % 100));
    D3DXMatrixMultiply(world, &rotation, &translation);
}

// Clears, begins the scene and draws the lit colour without a texture, as the lit shapes do.
void BeginLitFrame(IDirect3DDevice8& device) {
    device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
    device.BeginScene();
    device.SetVertexShader(kvFVF_PosNormal);
    device.SetTexture(0, nullptr);
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
}

// A shiny material of `colour` and a white light along `direction`.
void SetShine(IDirect3DDevice8& device, D3DCOLORVALUE colour, D3DVECTOR direction) {
    D3DMATERIAL8 material;
    material.Diffuse = material.Ambient = colour;
    material.Specular = {0.8f, 0.8f, 0.8f, 1};
    material.Power = 40;
    device.SetMaterial(&material);
    D3DLIGHT8 light;
    light.Diffuse = light.Specular = {1, 1, 1, 1};
    light.Direction = direction;
    device.SetLight(0, &light);
}

// Ends the scene and reads the frame, so every draw of the frame has been rasterised.
void FinishFrame(IDirect3DDevice8& device) {
    device.EndScene();
    static std::vector<uint8_t> frame(720 * 576 * 3);
    device.ReadFrame(frame.data(), 720 * 3);
    benchmark::DoNotOptimize(frame.data());
}

void SetDrawCounters(benchmark::State& state, int drawsPerFrame) {
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["us_per_draw"] =
        benchmark::Counter(double(state.iterations()) * drawsPerFrame * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Times whole frames: each pass of the benchmark has `drawFrame` draw frame 0, 1, 2, ... (from
// the scene's begin on) and reads it back; the counters take `drawsPerFrame` draws a frame.
template <class TDrawFrame>
void TimeFrames(benchmark::State& state, IDirect3DDevice8& device, int drawsPerFrame,
                TDrawFrame drawFrame) {
    int frame = 0;
    for (auto _ : state) {
        drawFrame(frame++);
        FinishFrame(device);
    }
    SetDrawCounters(state, drawsPerFrame);
}

// 1000 lit particles, each with its own world matrix, material and light and one draw of two
// triangles (a paper or diamond decoration at its largest count).
void BM_Particles1000(benchmark::State& state) {
    auto device = DecorationDevice(state);
    if (!device) return;
    const TMeshVertex quad[6] = {{-1, -1, 0, 0, 0, -1}, {-1, 1, 0, 0, 0, -1}, {1, 1, 0, 0, 0, -1},
                                 {-1, -1, 0, 0, 0, -1}, {1, 1, 0, 0, 0, -1},  {1, -1, 0, 0, 0, -1}};
    device->SetRenderState(D3DRS_SPECULARENABLE, 1);
    TimeFrames(state, *device, 1000, [&](int frame) {
        BeginLitFrame(*device);
        for (int i = 0; i < 1000; ++i) {
            D3DXMATRIX world;
            PlaceParticle(&world, i, frame);
            device->SetTransform(D3DTS_WORLD, &world);
            const float c = float(i % 256) / 256;
            SetShine(*device, {c, 1 - c, 0.5f, 0.996f}, {0.7f, -0.5f, 0.4f + 0.001f * float(i)});
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(TMeshVertex));
        }
    });
}
BENCHMARK(BM_Particles1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1000 textured sprites, each drawn as two fans of four vertices (a leaf or butterfly with its
// two wings), with their own world matrix.
void BM_Sprites1000(benchmark::State& state) {
    auto device = DecorationDevice(state);
    if (!device) return;
    struct TSpriteVertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    const TSpriteVertex left[4] = {{0, -1, 0, 0, 0, -1, 0.5f, 0},
                                   {-1, -1, 0, 0, 0, -1, 0, 0},
                                   {-1, 1, 0, 0, 0, -1, 0, 1},
                                   {0, 1, 0, 0, 0, -1, 0.5f, 1}};
    const TSpriteVertex right[4] = {{0, -1, 0, 0, 0, -1, 0.5f, 0},
                                    {0, 1, 0, 0, 0, -1, 0.5f, 1},
                                    {1, 1, 0, 0, 0, -1, 1, 1},
                                    {1, -1, 0, 0, 0, -1, 1, 0}};
    LPDIRECT3DTEXTURE8 texture;
    device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    for (int i = 0; i < 64 * 64; ++i)
        static_cast<uint32_t*>(locked.pBits)[i] = (i % 7 ? 0xFF000000u : 0u) | uint32_t(i) * 977u;
    texture->UnlockRect(0);
    D3DMATERIAL8 material;
    material.Diffuse = material.Ambient = {1, 1, 1, 1};
    device->SetMaterial(&material);
    D3DLIGHT8 light;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0.4f, -0.5f, 0.7f};
    device->SetLight(0, &light);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    device->SetRenderState(D3DRS_ALPHAREF, 1);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    TimeFrames(state, *device, 2000, [&](int frame) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
        device->BeginScene();
        device->SetVertexShader(kvFVF_PosNormalTex);
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        for (int i = 0; i < 1000; ++i) {
            D3DXMATRIX world;
            PlaceParticle(&world, i, frame);
            device->SetTransform(D3DTS_WORLD, &world);
            device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, left, sizeof(TSpriteVertex));
            device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, right, sizeof(TSpriteVertex));
        }
    });
}
BENCHMARK(BM_Sprites1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 petal flowers, each six petals of 224 triangles drawn one by one with the petal's own
// world matrix.
void BM_PetalFlowers100(benchmark::State& state) {
    auto device = DecorationDevice(state);
    if (!device) return;
    // A curved petal: 8 × 14 cells of two triangles.
    std::vector<TMeshVertex> petal;
    auto point = [](int i, int j) {
        float s = float(i) / 8, t = float(j) / 14;
        float x = (s - 0.5f) * std::sin(t * 3.1415926f) * 1.2f, y = t * 3;
        float z = 0.4f * std::sin(s * 3.1415926f);
        return TMeshVertex{x, y, z, 0, -0.3f, -1};
    };
    for (int j = 0; j < 14; ++j)
        for (int i = 0; i < 8; ++i) {
            TMeshVertex a = point(i, j), b = point(i, j + 1), c = point(i + 1, j + 1),
                        d = point(i + 1, j);
            petal.insert(petal.end(), {a, b, c, a, c, d});
        }
    SetShine(*device, {0.9f, 0.4f, 0.6f, 0.996f}, {0.7f, -0.5f, 0.4f});
    device->SetRenderState(D3DRS_SPECULARENABLE, 1);
    TimeFrames(state, *device, 600, [&](int frame) {
        BeginLitFrame(*device);
        for (int i = 0; i < 100; ++i) {
            D3DXMATRIX flower;
            PlaceParticle(&flower, i * 10, frame);
            for (int k = 0; k < 6; ++k) {
                D3DXMATRIX turn, world;
                D3DXMatrixRotationZ(&turn, float(k) * 1.0471976f);
                D3DXMatrixMultiply(&world, &turn, &flower);
                device->SetTransform(D3DTS_WORLD, &world);
                device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(petal.size() / 3), petal.data(),
                                        sizeof(TMeshVertex));
            }
        }
    });
}
BENCHMARK(BM_PetalFlowers100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
