#include "kvRecordingDevice.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TkvRecordingDevice> MakeDevice(bool depth = true) {
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = 8;
    params.BackBufferHeight = 4;
    params.EnableAutoDepthStencil = depth;
    return std::make_unique<TkvRecordingDevice>(params, D3DDEVTYPE_REF);
}

TEST(RecordingDevice, StartsWithDirect3DDefaults) {
    auto device = MakeDevice();
    const auto& s = device->State();
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } cases[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_ZWRITEENABLE, 1},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_LIGHTING, 1},
        {D3DRS_ALPHATESTENABLE, 0},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_ALPHABLENDENABLE, 0},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_SPECULARENABLE, 0},
        {D3DRS_AMBIENT, 0},
        {D3DRS_COLORVERTEX, 1},
        {D3DRS_LOCALVIEWER, 1},
        {D3DRS_NORMALIZENORMALS, 0},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.RS(c.state), c.value) << c.state;
    EXPECT_EQ(s.TSS(D3DTSS_COLOROP), D3DTOP_MODULATE);
    EXPECT_EQ(s.TSS(D3DTSS_ALPHAARG1), D3DTA_TEXTURE);
    EXPECT_EQ(s.TSS(D3DTSS_MAGFILTER), D3DTEXF_POINT);
    EXPECT_EQ(s.TSS(D3DTSS_ADDRESSU), D3DTADDRESS_WRAP);
    EXPECT_EQ(s.StageStates[1][D3DTSS_COLOROP], D3DTOP_DISABLE);
    EXPECT_EQ(MakeDevice(false)->State().RS(D3DRS_ZENABLE), D3DZB_FALSE);
}

TEST(RecordingDevice, LogsEachDrawWithTheStateInForceAndItsVertices) {
    auto device = MakeDevice();
    struct Vertex {
        float x, y, z, nx, ny, nz;
        D3DCOLOR diffuse;
        float u, v;
    } vertices[3] = {{1, 2, 3, 0, 0, -1, 0xFF00FF00, 0.25f, 0.5f}, {}, {}};
    device->SetVertexShader(kvFVF_PosNormalDiffuseTex);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 36), D3D_OK);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 1, vertices, 36), D3D_OK);

    ASSERT_EQ(device->Draws().size(), 2u);
    const auto& first = device->Draws()[0];
    ASSERT_EQ(first.Vertices.size(), 3u);
    EXPECT_EQ(first.Vertices[0].y, 2);
    EXPECT_EQ(first.Vertices[0].nz, -1);
    EXPECT_EQ(first.Vertices[0].diffuse, 0xFF00FF00u);
    EXPECT_EQ(first.Vertices[0].v, 0.5f);
    EXPECT_EQ(first.State.RS(D3DRS_LIGHTING), 1u);
    // States persist from one draw to the next until changed.
    EXPECT_EQ(device->Draws()[1].State.RS(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    EXPECT_EQ(device->Draws()[1].State.RS(D3DRS_LIGHTING), 0u);
    EXPECT_EQ(device->Draws()[1].Type, D3DPT_TRIANGLEFAN);
}

TEST(RecordingDevice, RejectsWhatTheLayerDoesNotDo) {
    auto device = MakeDevice(false);
    float data[36] = {};
    device->SetVertexShader(kvFVF_PosNormal);
    EXPECT_EQ(device->SetVertexShader(0x142), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, data, 20), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, data, 24), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0), D3DERR_INVALIDCALL);
    LPDIRECT3DTEXTURE8 texture;
    EXPECT_EQ(device->CreateTexture(100, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(128, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 8u); // 128, 64, ..., 1
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_TRUE(device->InScene());
}

TEST(RecordingDevice, TextureLockHandsOutLevelZero) {
    auto device = MakeDevice();
    LPDIRECT3DTEXTURE8 texture;
    ASSERT_EQ(device->CreateTexture(4, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 16);
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL); // already locked
    static_cast<uint8_t*>(locked.pBits)[16] = 7;
    auto revision = texture->Revision();
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->Revision(), revision + 1);
    EXPECT_EQ(texture->Bits()[16], 7);
}

} // namespace
