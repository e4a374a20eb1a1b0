// Frames per second of the software device at 720 × 576: two textured planes as a transition
// draws them, a lit mesh of 2000 triangles as a decoration draws it, and the read of the frame
// as 24-bit rows that a making run does for every frame.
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

void BM_SoftwareFrame720x576(benchmark::State& state) {
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = 720;
    params.BackBufferHeight = 576;
    params.Windowed = 1;
    params.EnableAutoDepthStencil = 1;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    auto device = kvCreateGLDevice(D3DDEVTYPE_REF, params);
    if (!device) {
        state.SkipWithError("no software OpenGL device");
        return;
    }
    state.SetLabel(kvGLRendererName());
    auto first = MakeTexture(*device, 2654435761u), second = MakeTexture(*device, 40503u);
    auto back = Plane(66 * 1.5f, 54 * 1.5f, 100), front = Plane(66, 54, 65.34f);
    auto mesh = Mesh();
    std::vector<uint8_t> frame(720 * 576 * 3);

    D3DXMATRIX view, projection, world;
    D3DXVECTOR3 eye{0, 0, -0.001f}, at{0, 0, 0}, up{0, 1, 0};
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 3.1415926f / 4, 1.2222222f, 10, 200);
    D3DXMatrixIdentity(&world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_WORLD, &world);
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
    device->SetRenderState(D3DRS_SPECULARENABLE, 1);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    device->SetRenderState(D3DRS_ALPHAREF, 1);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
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

} // namespace
