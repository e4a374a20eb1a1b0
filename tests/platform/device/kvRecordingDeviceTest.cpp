/*
 * Tests TkvRecordingDevice, a device that logs draws and state changes rather than rendering them.
 * Each test builds a fresh device with an 8 × 4 back buffer through MakeDevice, calls setters,
 * draws or resource creators, and checks each return code against D3D_OK or D3DERR_INVALIDCALL.
 * Draws() holds one entry per DrawPrimitiveUP, with a snapshot of the state then in force and the
 * decoded vertices. Revisions() counts changes per state group, and Events() lists the backend
 * calls that surface copies make; Forget clears that list and Fail makes a named backend call
 * fail. Refused calls are checked to leave state, revisions and events as they were.
 */
#include "kvRecordingDevice.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The depth flag becomes EnableAutoDepthStencil: it sets the starting D3DRS_ZENABLE, and a device
// made without it refuses a Z-buffer clear.
std::unique_ptr<TkvRecordingDevice> MakeDevice(bool depth = true) {
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = 8;
    params.BackBufferHeight = 4;
    params.EnableAutoDepthStencil = depth;
    return std::make_unique<TkvRecordingDevice>(params, D3DDEVTYPE_REF);
}

TEST(RecordingDevice, StartsWithDirect3DDefaults) {
    auto device = MakeDevice();
    // A reference to the live state, read before any setter runs, so it shows the starting values.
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
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
    };
    // Streaming c.state names the failing entry, because EXPECT_EQ alone would only show the two
    // values.
    for (const auto& c : cases)
        EXPECT_EQ(s.RS(c.state), c.value) << c.state;
    // Stage 0 modulates while stage 1 starts with D3DTOP_DISABLE, so a fresh device uses only the
    // first stage.
    EXPECT_EQ(s.TSS(D3DTSS_COLOROP), D3DTOP_MODULATE);
    EXPECT_EQ(s.TSS(D3DTSS_ALPHAARG1), D3DTA_TEXTURE);
    EXPECT_EQ(s.TSS(D3DTSS_MAGFILTER), D3DTEXF_POINT);
    EXPECT_EQ(s.TSS(D3DTSS_ADDRESSU), D3DTADDRESS_WRAP);
    // StageStates is indexed [stage][type] directly, the same storage that TSS reads with a stage
    // argument.
    EXPECT_EQ(s.StageStates[1][D3DTSS_COLOROP], D3DTOP_DISABLE);
    EXPECT_EQ(s.TSS(D3DTSS_RESULTARG, 2), D3DTA_CURRENT);
    EXPECT_EQ(s.TSS(D3DTSS_COLORARG0, 1), D3DTA_CURRENT);
    // Stage 1 starts on coordinate set 1, which matches its stage number.
    EXPECT_EQ(s.TSS(D3DTSS_TEXCOORDINDEX, 1), 1u);
    // Without a depth buffer the device starts with Z testing off.
    EXPECT_EQ(MakeDevice(false)->State().RS(D3DRS_ZENABLE), D3DZB_FALSE);
}

// Stages 0 and 1 take a texture; the second texture coordinate of format 0x252 is logged.
TEST(RecordingDevice, TheSecondStageTakesATextureAndItsOwnCoordinates) {
    auto device = MakeDevice();
    LPDIRECT3DTEXTURE8 texture;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    // Stage 1 fills Texture1 only; stage 0's Texture stays null.
    EXPECT_EQ(device->SetTexture(1, texture), D3D_OK);
    EXPECT_EQ(device->State().Texture1, texture.get());
    EXPECT_EQ(device->State().Texture, nullptr);
    // Stage 2 accepts only null. A real texture there is refused.
    EXPECT_EQ(device->SetTexture(2, texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTexture(2, nullptr), D3D_OK);
    struct Vertex {
        float x, y, z, nx, ny, nz;
        D3DCOLOR diffuse;
        float u, v, u1, v1;
    } vertices[3] = {{1, 2, 3, 0, 0, -1, 0xFF00FF00, 0.25f, 0.5f, 0.75f, 0.125f}, {}, {}};
    // This format carries two coordinate pairs, so the Vertex above is 11 four-byte fields, or 44
    // bytes. That is the stride passed next.
    ASSERT_EQ(device->SetVertexShader(kvFVF_PosNormalDiffuseTex2), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, sizeof(Vertex)), D3D_OK);
    // at(0) throws instead of reading past the end when no draw was logged.
    const TkvRecordedVertex& v = device->Draws().at(0).Vertices[0];
    EXPECT_EQ(v.diffuse, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(v.v, 0.5f);
    EXPECT_FLOAT_EQ(v.u1, 0.75f);
    EXPECT_FLOAT_EQ(v.v1, 0.125f);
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
    // Lighting changes between the two draws, so the first draw must keep its own copy of the
    // state.
    device->SetRenderState(D3DRS_LIGHTING, 0);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 1, vertices, 36), D3D_OK);

    ASSERT_EQ(device->Draws().size(), 2u);
    const auto& first = device->Draws()[0];
    ASSERT_EQ(first.Vertices.size(), 3u);
    EXPECT_EQ(first.Vertices[0].y, 2);
    EXPECT_EQ(first.Vertices[0].nz, -1);
    EXPECT_EQ(first.Vertices[0].diffuse, 0xFF00FF00u);
    EXPECT_EQ(first.Vertices[0].v, 0.5f);
    // The first snapshot still says 1 even though lighting was turned off afterwards. Draws copy
    // the state rather than pointing at the live state.
    EXPECT_EQ(first.State.RS(D3DRS_LIGHTING), 1u);
    // States persist from one draw to the next until changed.
    EXPECT_EQ(device->Draws()[1].State.RS(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    EXPECT_EQ(device->Draws()[1].State.RS(D3DRS_LIGHTING), 0u);
    EXPECT_EQ(device->Draws()[1].Type, D3DPT_TRIANGLEFAN);
}

TEST(RecordingDevice, RejectsWhatTheLayerDoesNotDo) {
    // Made without a depth buffer, so the Z-buffer clear below has nothing to clear and is
    // refused.
    auto device = MakeDevice(false);
    float data[36] = {};
    // Position and normal are six floats, 24 bytes. A stride of 20 is refused and 24 is accepted.
    // Three vertices at that stride fit in the 144 bytes of data.
    device->SetVertexShader(kvFVF_PosNormal);
    EXPECT_EQ(device->SetVertexShader(0x142), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, data, 20), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, data, 24), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0), D3DERR_INVALIDCALL);
    LPDIRECT3DTEXTURE8 texture;
    // A width of 100 is refused while 128 × 64 is accepted.
    EXPECT_EQ(device->CreateTexture(100, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
    // Zero levels asks for the whole chain, which halves the larger side down to 1: 128, 64, 32,
    // 16, 8, 4, 2, 1 gives 8 levels.
    EXPECT_EQ(device->CreateTexture(128, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 8u); // 128, 64, ..., 1
    // EndScene outside a scene is refused. A second BeginScene is refused too, but the scene it
    // found open stays open.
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
    // Four pixels of four bytes each give a pitch of 16, so byte 16 is the first byte of row 1.
    EXPECT_EQ(locked.Pitch, 16);
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL); // already locked
    static_cast<uint8_t*>(locked.pBits)[16] = 7;
    // Unlocking moves the texture's revision by exactly one, which lets a consumer tell that its
    // pixels changed.
    auto revision = texture->Revision();
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->Revision(), revision + 1);
    // Bits() reads the same level-zero storage the lock handed out.
    EXPECT_EQ(texture->Bits()[16], 7);
}

// What the layer draws as Direct3D 8 would is accepted; anything else is refused and leaves
// the state as it was.
TEST(RecordingDevice, AcceptsOnlyStatesItDrawsFaithfully) {
    // Cases name the state, the value and whether the device must take it. Refused cases include
    // values out of range and states the layer does not draw.
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
        bool accepted;
    } renderStates[] = {
        {D3DRS_LIGHTING, 0, true},
        {D3DRS_SPECULARENABLE, 1, true},
        {D3DRS_AMBIENT, 0x00202020, true},
        {D3DRS_CULLMODE, D3DCULL_NONE, true},
        {D3DRS_CULLMODE, D3DCULL_CW, true},
        {D3DRS_CULLMODE, 4, false},
        {D3DRS_ZWRITEENABLE, 0, true},
        {D3DRS_ALPHATESTENABLE, 1, true},
        {D3DRS_ALPHAREF, 1, true},
        {D3DRS_ALPHAREF, 0x100, false},
        {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL, true},
        {D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL, true},
        {D3DRS_ALPHAFUNC, 9, false},
        {D3DRS_ALPHABLENDENABLE, 1, true},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA, true},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA, true},
        {D3DRS_DESTBLEND, D3DBLEND_DESTCOLOR, true},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHASAT, false},
        {D3DRS_ZENABLE, D3DZB_FALSE, true},
        {D3DRS_ZENABLE, D3DZB_USEW, false},
        {D3DRS_ZFUNC, D3DCMP_LESS, true},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD, true},
        {D3DRS_SHADEMODE, D3DSHADE_FLAT, false},
        {D3DRS_COLORVERTEX, 0, true},
        {D3DRS_LOCALVIEWER, 0, true},
        {D3DRS_NORMALIZENORMALS, 0, true},
        {D3DRS_NORMALIZENORMALS, 1, true},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1, true},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL, true},
        {D3DRS_EMISSIVEMATERIALSOURCE, 3, false},
        {D3DRS_FOGENABLE, 1, false},
        {D3DRS_DITHERENABLE, 0, false},
        {D3DRS_FILLMODE, 3, false},
        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF, false},
        {D3DRENDERSTATETYPE(300), 0, false},
    };
    // Each case gets a fresh device, so an earlier accepted value never becomes the "before" of a
    // later case.
    for (const auto& c : renderStates) {
        auto device = MakeDevice();
        // State 300 lies past kvRenderStateCount. Reading it with RS would go out of range, so its
        // "before" is a dummy 0.
        const DWORD before = c.state < kvRenderStateCount ? device->State().RS(c.state) : 0;
        const uint64_t revision = device->Revisions().RenderStates;
        const HRESULT hr = device->SetRenderState(c.state, c.value);
        EXPECT_EQ(hr, c.accepted ? D3D_OK : D3DERR_INVALIDCALL) << c.state << " " << c.value;
        // For out-of-range states only the return code is checked.
        if (c.state >= kvRenderStateCount) continue;
        EXPECT_EQ(device->State().RS(c.state), c.accepted ? c.value : before) << c.state;
        // Revisions are checked only on refusal. Some accepted entries, such as
        // D3DRS_NORMALIZENORMALS 0, equal the default, and setting an unchanged value moves no
        // revision.
        if (!c.accepted) {
            EXPECT_EQ(device->Revisions().RenderStates, revision) << c.state;
        }
    }

    // Same scheme for texture stage states. Stage 3 is accepted while stage 4 is refused and only
    // has its return code checked.
    const struct {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
        bool accepted;
    } stageStates[] = {
        {0, D3DTSS_COLOROP, D3DTOP_SELECTARG1, true},
        {0, D3DTSS_COLOROP, D3DTOP_SELECTARG2, true},
        {0, D3DTSS_COLOROP, D3DTOP_MODULATE, true},
        {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE, true},
        {0, D3DTSS_COLOROP, D3DTOP_ADD, true},
        {0, D3DTSS_COLOROP, D3DTOP_SUBTRACT, true},
        {0, D3DTSS_ALPHAOP, D3DTOP_LERP, true},
        {0, D3DTSS_COLOROP, D3DTOP_MODULATE2X, false},
        {0, D3DTSS_COLOROP, D3DTOP_ADDSIGNED, false},
        {0, D3DTSS_ALPHAOP, D3DTOP_BLENDDIFFUSEALPHA, false},
        {0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3, false},
        {0, D3DTSS_COLORARG1, D3DTA_DIFFUSE, true},
        {0, D3DTSS_COLORARG2, D3DTA_CURRENT, true},
        {0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE, true},
        {0, D3DTSS_COLORARG0, D3DTA_TEMP, true},
        {0, D3DTSS_COLORARG1, D3DTA_TFACTOR, false},
        {0, D3DTSS_ALPHAARG1, D3DTA_SPECULAR, true},
        {0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, false},
        {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, true},
        {0, D3DTSS_ALPHAARG0, 6, false}, // a constant, which Direct3D 8 does not have
        {0, D3DTSS_RESULTARG, D3DTA_TEMP, true},
        {0, D3DTSS_RESULTARG, D3DTA_TEXTURE, false},
        {0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR, true},
        {0, D3DTSS_MINFILTER, D3DTEXF_POINT, true},
        {0, D3DTSS_MINFILTER, D3DTEXF_ANISOTROPIC, false},
        {0, D3DTSS_MIPFILTER, D3DTEXF_NONE, true},
        {0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR, false},
        {0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP, true},
        {0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP, true},
        {0, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR, false},
        {0, D3DTSS_ADDRESSV, D3DTADDRESS_BORDER, false},
        {0, D3DTSS_TEXCOORDINDEX, 1, true},
        {0, D3DTSS_TEXCOORDINDEX, 4, false},
        {1, D3DTSS_COLOROP, D3DTOP_DISABLE, true},
        {1, D3DTSS_COLOROP, D3DTOP_MODULATE, true},
        {1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1, true},
        {3, D3DTSS_COLOROP, D3DTOP_SUBTRACT, true},
        {4, D3DTSS_COLOROP, D3DTOP_DISABLE, false},
    };
    for (const auto& c : stageStates) {
        auto device = MakeDevice();
        // The guard keeps the refused stage 4 from indexing past StageStates.
        const DWORD before =
            c.stage < kvStageCount ? device->State().StageStates[c.stage][c.type] : 0;
        const uint64_t revision = device->Revisions().StageStates;
        const HRESULT hr = device->SetTextureStageState(c.stage, c.type, c.value);
        EXPECT_EQ(hr, c.accepted ? D3D_OK : D3DERR_INVALIDCALL)
            << c.stage << " " << c.type << " " << c.value;
        if (c.stage >= kvStageCount) continue;
        EXPECT_EQ(device->State().StageStates[c.stage][c.type], c.accepted ? c.value : before)
            << c.stage << " " << c.type;
        if (!c.accepted) {
            EXPECT_EQ(device->Revisions().StageStates, revision) << c.type;
        }
    }
}

// Each setter moves its own group's revision, and only when it changes something.
TEST(RecordingDevice, RevisionsFollowTheGroupThatChanged) {
    auto device = MakeDevice();
    D3DMATRIX world;
    // Each case expects its first call to change something, so these values must differ from the
    // device's starting ones.
    world.m[0][0] = world.m[1][1] = world.m[2][2] = world.m[3][3] = 2;
    D3DLIGHT8 light;
    light.Direction = {1, 0, 0};
    D3DMATERIAL8 material;
    material.Power = 4;
    LPDIRECT3DTEXTURE8 texture;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    using Field = uint64_t TkvStateRevisions::*;
    // Lights and their enable share the Light group, and SetVertexShader counts under
    // RenderStates.
    const struct {
        const char* name;
        std::function<void()> change;
        Field group;
    } cases[] = {
        {"world", [&] { device->SetTransform(D3DTS_WORLD, &world); },
         &TkvStateRevisions::Transforms},
        {"light", [&] { device->SetLight(0, &light); }, &TkvStateRevisions::Light},
        {"enable", [&] { device->LightEnable(0, 1); }, &TkvStateRevisions::Light},
        {"material", [&] { device->SetMaterial(&material); }, &TkvStateRevisions::Material},
        {"render", [&] { device->SetRenderState(D3DRS_LIGHTING, 0); },
         &TkvStateRevisions::RenderStates},
        {"format", [&] { device->SetVertexShader(kvFVF_PosNormalTex); },
         &TkvStateRevisions::RenderStates},
        {"stage", [&] { device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1); },
         &TkvStateRevisions::StageStates},
        {"texture", [&] { device->SetTexture(0, texture); }, &TkvStateRevisions::Texture},
    };
    // The groups checked on every change. A group left out here would go unchecked.
    const Field all[] = {&TkvStateRevisions::Transforms,  &TkvStateRevisions::Light,
                         &TkvStateRevisions::Material,    &TkvStateRevisions::RenderStates,
                         &TkvStateRevisions::StageStates, &TkvStateRevisions::Texture};
    // The cases run in order on one device, so each starts from the state the previous one left.
    for (const auto& c : cases) {
        TkvStateRevisions before = device->Revisions();
        c.change();
        // Exactly the case's group rises by one, and every other group stays put.
        for (Field field : all)
            EXPECT_EQ(device->Revisions().*field, before.*field + (field == c.group ? 1 : 0))
                << c.name;
        before = device->Revisions();
        c.change(); // the same value again changes nothing
        for (Field field : all)
            EXPECT_EQ(device->Revisions().*field, before.*field) << c.name << " again";
    }
}

TEST(RecordingDevice, SurfacesAndTheirDescriptions) {
    auto device = MakeDevice();
    LPDIRECT3DSURFACE8 frame, back, image, target;
    // The render target and back buffer 0 are the same object. They match the 8 × 4 X8R8G8B8 size
    // given to MakeDevice.
    ASSERT_EQ(device->GetRenderTarget(&frame), D3D_OK);
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(frame, back);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(frame->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.Height, 4u);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(frame->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL); // not lockable

    // Image surfaces live in system memory. An R5G6B5 request is refused and leaves the output
    // null.
    ASSERT_EQ(device->CreateImageSurface(8, 4, D3DFMT_X8R8G8B8, &image), D3D_OK);
    ASSERT_EQ(image->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(device->CreateImageSurface(8, 4, D3DFMT_R5G6B5, &image), D3DERR_INVALIDCALL);
    EXPECT_FALSE(image);
    // The argument after the multisample type asks for a lockable target: 0 gives one that refuses
    // LockRect, 1 gives one that accepts it.
    ASSERT_EQ(device->CreateRenderTarget(8, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, &target),
              D3D_OK);
    EXPECT_EQ(target->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL); // not asked lockable
    ASSERT_EQ(device->CreateRenderTarget(8, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 1, &target),
              D3D_OK);
    ASSERT_EQ(target->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
    // A locked rectangle starts at its top left; row 0 is the top row.
    const RECT part{2, 1, 4, 3};
    ASSERT_EQ(target->LockRect(&locked, &part, 0), D3D_OK);
    // The pitch is the whole surface's row, 8 pixels × 4 bytes = 32, not the width of the
    // rectangle.
    EXPECT_EQ(locked.Pitch, 32);
    // Byte 0 of the lock is pixel (2, 1). After unlocking it appears in row 1 at byte 2 × 4.
    static_cast<uint8_t*>(locked.pBits)[0] = 0x5A;
    EXPECT_EQ(target->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL); // already locked
    ASSERT_EQ(target->UnlockRect(), D3D_OK);
    EXPECT_EQ(target->Row(1)[2 * 4], 0x5A);
    // Unlocking twice is refused.
    EXPECT_EQ(target->UnlockRect(), D3DERR_INVALIDCALL);
    // Its right edge of 9 passes the surface's width of 8.
    const RECT outside{6, 0, 9, 1};
    EXPECT_EQ(target->LockRect(&locked, &outside, 0), D3DERR_INVALIDCALL);
}

// A refused copy copies nothing, not even the rectangles before the bad one.
TEST(RecordingDevice, CopyRectsRefusesWhatItCannotCopy) {
    auto device = MakeDevice();
    // A second device supplies a frame that belongs to another device.
    auto other = MakeDevice();
    LPDIRECT3DSURFACE8 frame, otherFrame, image, argb, big;
    device->GetRenderTarget(&frame);
    other->GetRenderTarget(&otherFrame);
    device->CreateImageSurface(8, 4, D3DFMT_X8R8G8B8, &image);
    device->CreateImageSurface(8, 4, D3DFMT_A8R8G8B8, &argb);
    device->CreateImageSurface(16, 16, D3DFMT_X8R8G8B8, &big);
    // tooWide ends at column 9 of an 8-wide frame, and empty has zero width.
    const RECT good{0, 0, 2, 2}, tooWide{4, 0, 9, 2}, empty{1, 1, 1, 2};
    const RECT goodThenBad[] = {good, tooWide};
    // A 2-wide rectangle placed at x 7 would need columns 7 and 8, past the frame's last column.
    const POINT offEdge[] = {{7, 0}};
    const struct {
        const char* name;
        IDirect3DSurface8 *source, *destination;
        const RECT* rects;
        UINT count;
        const POINT* points;
    } refused[] = {
        {"no source", nullptr, image.get(), nullptr, 0, nullptr},
        {"same surface", image.get(), image.get(), nullptr, 0, nullptr},
        {"formats differ", frame.get(), argb.get(), nullptr, 0, nullptr},
        {"another device's frame", otherFrame.get(), image.get(), nullptr, 0, nullptr},
        {"frame to frame", frame.get(), frame.get(), nullptr, 0, nullptr},
        {"larger than the frame", big.get(), frame.get(), nullptr, 0, nullptr},
        {"outside the source", frame.get(), image.get(), goodThenBad, 2, nullptr},
        {"empty rectangle", frame.get(), image.get(), &empty, 1, nullptr},
        {"point past the edge", image.get(), frame.get(), &good, 1, offEdge},
    };
    for (const auto& c : refused) {
        // Forget clears the event list, so the emptiness check sees only this call.
        device->Forget();
        EXPECT_EQ(device->CopyRects(c.source, c.rects, c.count, c.destination, c.points),
                  D3DERR_INVALIDCALL)
            << c.name;
        EXPECT_TRUE(device->Events().empty()) << c.name;
    }
    D3DLOCKED_RECT locked;
    // A locked destination refuses the copy. It is unlocked again before the successful copies
    // below.
    ASSERT_EQ(image->LockRect(&locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(device->CopyRects(frame.get(), nullptr, 0, image.get(), nullptr),
              D3DERR_INVALIDCALL); // locked
    image->UnlockRect();

    // The whole frame out and back, through the backend; a failing backend is reported.
    device->Forget();
    // No rectangles and a count of 0 copy the whole 8 × 4 surface. Reading the frame goes through
    // ReadRect and writing it goes through WriteRect.
    EXPECT_EQ(device->CopyRects(frame.get(), nullptr, 0, image.get(), nullptr), D3D_OK);
    EXPECT_EQ(device->CopyRects(image.get(), nullptr, 0, frame.get(), nullptr), D3D_OK);
    EXPECT_EQ(device->Events(),
              (std::vector<std::string>{"ReadRect 0 0 8 4", "WriteRect 0 0 8 4"}));
    // Makes the backend's WriteRect fail. The copy passes that on as E_FAIL rather than
    // D3DERR_INVALIDCALL.
    device->Fail("WriteRect");
    EXPECT_EQ(device->CopyRects(image.get(), nullptr, 0, frame.get(), nullptr), E_FAIL);
}

} // namespace
