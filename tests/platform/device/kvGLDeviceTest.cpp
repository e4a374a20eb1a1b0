#include "kvTestFrames.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "kvD3DX.h"

namespace {

// The two software devices a comparing test draws with, into a windowed square frame with a depth
// buffer: the first with the default options, the second with `other`. Null where there is no
// software OpenGL.
std::array<std::unique_ptr<IDirect3DDevice8>, 2> DefaultAndOtherDevice(UINT side,
                                                                       const TkvGLOptions& other) {
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = params.BackBufferHeight = side;
    params.Windowed = 1;
    params.EnableAutoDepthStencil = 1;
    return {kvCreateGLDevice(D3DDEVTYPE_REF, params),
            kvCreateGLDevice(D3DDEVTYPE_REF, params, other)};
}

// The view of the lit scenes: a camera at the origin looking along +z, with a square 90-degree
// view from 1 to 100.
void LookAlongZ(IDirect3DDevice8& device) {
    D3DXMATRIX view, projection;
    D3DXVECTOR3 eye{0, 0, 0}, at{0, 0, 1}, up{0, 1, 0};
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2, 1, 1, 100);
    device.SetTransform(D3DTS_VIEW, &view);
    device.SetTransform(D3DTS_PROJECTION, &projection);
}

class GLDevice : public ::testing::Test {
protected:
    void SetUp() override {
        device = MakeSoftwareDevice();
        ASSERT_TRUE(device) << "no software OpenGL device";
        device->SetVertexShader(kvFVF_PosNormalDiffuseTex);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1, 0);
    }
    void TearDown() override {
        if (device) SaveFrameIfFailed(*device);
    }
    HRESULT DrawQuad(float left, float bottom, float right, float top, float z, D3DCOLOR color) {
        TTestVertex quad[6];
        MakeQuad(quad, left, bottom, right, top, z, color);
        return device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(TTestVertex));
    }
    static constexpr int FALSE = 0, TRUE = 1;
    std::unique_ptr<IDirect3DDevice8> device;
};

TEST_F(GLDevice, ClearColourAndPaddedRows) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1, 0), D3D_OK);
    std::vector<uint8_t> rows(52 * 16, 0xEE); // 48 bytes of pixels and 4 of padding a row
    ASSERT_EQ(device->ReadFrame(rows.data(), 52), D3D_OK);
    EXPECT_EQ(rows[0], 0x99);
    EXPECT_EQ(rows[1], 0x66);
    EXPECT_EQ(rows[2], 0x33);
    EXPECT_EQ(rows[47 + 52 * 15], 0x33);
    EXPECT_EQ(rows[48], 0xEE); // the padding is left alone
    D3DSURFACE_DESC desc;
    ASSERT_EQ(device->GetRenderTargetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
}

// A texture of one colour (0xAARRGGBB) everywhere.
LPDIRECT3DTEXTURE8 PlainTexture(IDirect3DDevice8& device, D3DCOLOR color) {
    LPDIRECT3DTEXTURE8 texture;
    if (FAILED(device.CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture)))
        return nullptr;
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    std::fill_n(static_cast<uint32_t*>(locked.pBits), 16, color);
    texture->UnlockRect(0);
    return texture;
}

// The cascade: each stage's operation on its arguments, saturated, into CURRENT or TEMP; the
// second stage samples its own texture.
TEST_F(GLDevice, TheStagesCascade) {
    device->SetTexture(0, PlainTexture(*device, 0x40C86432)); // alpha 64, 200 100 50
    device->SetTexture(1, PlainTexture(*device, 0xFF1080F0)); // 16 128 240
    const D3DCOLOR diffuse = 0xFF646464;                      // 100 100 100
    struct TStage {
        DWORD op, arg0, arg1, arg2, result;
    };
    const struct {
        const char* name;
        std::vector<TStage> stages;
        uint32_t expected; // 0x00RRGGBB
    } cases[] = {
        {"add saturates", {{D3DTOP_ADD, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT}}, 0xFFC896},
        {"subtract stops at 0",
         {{D3DTOP_SUBTRACT, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT}},
         0x640000},
        {"alpha replicated",
         {{D3DTOP_SELECTARG1, 0, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, 0, D3DTA_CURRENT}},
         0x404040},
        {"second texture",
         {{D3DTOP_SELECTARG1, 0, D3DTA_DIFFUSE, 0, D3DTA_CURRENT},
          {D3DTOP_MODULATE, 0, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTA_CURRENT}},
         0x06325E},
        {"temp and lerp by its alpha",
         {{D3DTOP_SELECTARG1, 0, D3DTA_TEXTURE, 0, D3DTA_TEMP},
          {D3DTOP_SELECTARG1, 0, D3DTA_TEXTURE, 0, D3DTA_CURRENT},
          {D3DTOP_LERP, D3DTA_TEMP | D3DTA_ALPHAREPLICATE, D3DTA_TEMP, D3DTA_CURRENT,
           D3DTA_CURRENT}},
         0x3E79C0},
        {"a result kept in temp alone leaves the diffuse colour",
         {{D3DTOP_SELECTARG1, 0, D3DTA_TEXTURE, 0, D3DTA_TEMP}},
         0x646464},
    };
    for (const auto& c : cases) {
        for (DWORD stage = 0; stage < kvStageCount; ++stage) {
            const bool used = stage < c.stages.size();
            const TStage s = used ? c.stages[stage] : TStage{D3DTOP_DISABLE, 0, 0, 0, 0};
            ASSERT_EQ(device->SetTextureStageState(stage, D3DTSS_COLOROP, s.op), D3D_OK);
            ASSERT_EQ(device->SetTextureStageState(stage, D3DTSS_ALPHAOP,
                                                   used ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE),
                      D3D_OK);
            if (!used) continue;
            device->SetTextureStageState(stage, D3DTSS_COLORARG0, s.arg0);
            device->SetTextureStageState(stage, D3DTSS_COLORARG1, s.arg1);
            device->SetTextureStageState(stage, D3DTSS_COLORARG2, s.arg2);
            device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            device->SetTextureStageState(stage, D3DTSS_RESULTARG, s.result);
            device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
        }
        ASSERT_EQ(DrawQuad(-1, -1, 1, 1, 0.5f, diffuse), D3D_OK) << c.name;
        const uint32_t pixel = PixelAt(*device, 8, 8);
        EXPECT_TRUE(Near(pixel, c.expected, 1)) << c.name << " " << std::hex << pixel;
    }
}

TEST_F(GLDevice, UnlitTexturedQuadEqualsItsTexture) {
    LPDIRECT3DTEXTURE8 texture;
    ASSERT_EQ(device->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    auto texel = [](int x, int y) { return 0xFF000000u | (x * 60) << 16 | (y * 60) << 8 | 0x20; };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] = texel(x, y);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ASSERT_EQ(DrawQuad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF), D3D_OK);
    // Texel row 0 (v = 0) is the bottom row of the frame, as the frame's first row. Each texel
    // covers 4 × 4 pixels, none of whose centres lies on a texel's edge.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint32_t pixel = PixelAt(*device, x, y);
            EXPECT_TRUE(Near(pixel, texel(x / 4, y / 4) & 0xFFFFFF, 1))
                << x << "," << y << " " << std::hex << pixel;
        }
    }
}

// The Direct3D 8 lighting of one vertex, computed here from its definition: the diffuse
// material is the vertex colour, the ambient one the material's (the default sources).
glm::vec3 DirectLighting(glm::vec3 position, glm::vec3 normal, glm::vec3 lightDirection,
                         glm::vec3 vertexColor, glm::vec3 ambient, glm::vec3 globalAmbient,
                         glm::vec3 emissive, glm::vec3 specular, float power) {
    glm::vec3 toLight = -glm::normalize(lightDirection);
    float nDotL = glm::dot(normal, toLight);
    glm::vec3 color = emissive + ambient * globalAmbient;
    glm::vec3 highlight(0);
    if (nDotL > 0) {
        color += vertexColor * nDotL;
        glm::vec3 halfway = glm::normalize(toLight + glm::normalize(-position));
        highlight = specular * std::pow(std::max(0.0f, glm::dot(normal, halfway)), power);
    }
    return glm::clamp(glm::clamp(color, 0.0f, 1.0f) + glm::clamp(highlight, 0.0f, 1.0f), 0.0f,
                      1.0f);
}

// A picture filling the frame, one texel a pixel, comes out as it went in even under bilinear
// filtering: every pixel's centre samples its texel's centre, whatever the frame's shape and
// wherever the picture's window lies in its power-of-two texture.
TEST(GLDevicePixelGrid, AScreenFillingPictureOneTexelAPixelIsCopiedExactly) {
    constexpr UINT width = 40, height = 24, side = 64;
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = width, params.BackBufferHeight = height;
    params.Windowed = 1;
    params.EnableAutoDepthStencil = 1;
    auto device = kvCreateGLDevice(D3DDEVTYPE_REF, params);
    ASSERT_TRUE(device) << "no software OpenGL device";
    LPDIRECT3DTEXTURE8 texture;
    ASSERT_EQ(device->CreateTexture(side, side, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    uint32_t seed = 7;
    std::vector<uint32_t> texels(size_t(side) * side);
    for (uint32_t& t : texels)
        t = 0xFF000000u | ((seed = seed * 1664525u + 1013904223u) >> 8);
    for (int y = 0; y < int(side); ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                    texels.data() + size_t(y) * side, side * 4);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    device->SetVertexShader(kvFVF_PosNormalDiffuseTex);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    // The picture is the texture's lower-left width × height texels.
    TTestVertex quad[6];
    MakeQuad(quad, -1, -1, 1, 1, 0.5f, 0xFFFFFFFF);
    for (TTestVertex& v : quad)
        v.u *= float(width) / side, v.v *= float(height) / side;
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(TTestVertex)), D3D_OK);
    std::vector<uint8_t> rows(width * height * 3);
    ASSERT_EQ(device->ReadFrame(rows.data(), width * 3), D3D_OK);
    for (UINT y = 0; y < height; ++y) // texel row y is frame row y, both from the bottom
        for (UINT x = 0; x < width; ++x) {
            const uint8_t* p = rows.data() + (size_t(y) * width + x) * 3;
            const uint32_t pixel = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            ASSERT_TRUE(Near(pixel, texels[size_t(y) * side + x] & 0xFFFFFF, 1))
                << x << "," << y << " " << std::hex << pixel;
        }
    SaveFrameIfFailed(*device);
}

TEST_F(GLDevice, LitQuadFollowsTheDirect3DLightingFormula) {
    // A quad scaled by 2 in world space: its normal is transformed to half length and is not
    // renormalised, unless NORMALIZENORMALS asks for it. The corners lie symmetric about the
    // view axis, so all four get the same colour and the quad is flat.
    D3DXMATRIX world;
    D3DXMatrixScaling(&world, 2, 2, 2);
    device->SetTransform(D3DTS_WORLD, &world);
    LookAlongZ(*device);
    D3DLIGHT8 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Specular = {1, 1, 1, 1};
    light.Direction = {0, 0, 2}; // normalised by the pipeline
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    D3DMATERIAL8 material;
    material.Diffuse = {0, 0, 1, 1}; // replaced by the vertex colour
    material.Ambient = {0.5f, 1, 0.25f, 1};
    material.Emissive = {0.1f, 0, 0, 0};
    material.Specular = {1, 1, 1, 1};
    material.Power = 2;
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0x00404040);

    const struct {
        DWORD normalize;
        float normalZ; // the normal's length after the transform
    } cases[] = {{FALSE, -0.5f}, {TRUE, -1}};
    for (const auto& c : cases) {
        device->SetRenderState(D3DRS_NORMALIZENORMALS, c.normalize);
        ASSERT_EQ(DrawQuad(-6, -6, 6, 6, 5, 0xFFCC9966), D3D_OK);
        glm::vec3 expected =
            DirectLighting({12, 12, 10}, {0, 0, c.normalZ}, {0, 0, 1}, {0.8f, 0.6f, 0.4f},
                           {0.5f, 1, 0.25f}, glm::vec3(64 / 255.0f), {0.1f, 0, 0}, glm::vec3(1), 2);
        uint32_t want = uint32_t(expected.r * 255 + 0.5f) << 16 |
                        uint32_t(expected.g * 255 + 0.5f) << 8 | uint32_t(expected.b * 255 + 0.5f);
        for (auto [x, y] : {std::pair{8, 8}, {0, 0}, {15, 15}, {3, 12}})
            EXPECT_TRUE(Near(PixelAt(*device, x, y), want, 2))
                << c.normalize << " " << x << "," << y << " " << std::hex << PixelAt(*device, x, y)
                << " want " << want;
    }
}

// Direct3D 8 takes the ambient colour from the material by default, not from the vertex: with
// the light off only emissive + material ambient × global ambient shows.
TEST_F(GLDevice, AmbientComesFromTheMaterialByDefault) {
    D3DMATERIAL8 material;
    material.Diffuse = {1, 1, 1, 1};
    material.Ambient = {1, 0, 0, 1};
    material.Emissive = {0, 0, 0.25f, 0};
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->LightEnable(0, FALSE);
    device->SetRenderState(D3DRS_AMBIENT, 0x00808080);
    ASSERT_EQ(DrawQuad(-1, -1, 1, 1, 0.5f, 0xFF00FF00), D3D_OK);
    // Red × grey (0x80) + emissive blue 0.25 (0x40); the vertex green takes no part.
    EXPECT_TRUE(Near(PixelAt(*device, 8, 8), 0x800040, 1)) << std::hex << PixelAt(*device, 8, 8);
    // Asked for, the vertex colour is the ambient source again.
    device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
    ASSERT_EQ(DrawQuad(-1, -1, 1, 1, 0.5f, 0xFF00FF00), D3D_OK);
    EXPECT_TRUE(Near(PixelAt(*device, 8, 8), 0x008040, 1)) << std::hex << PixelAt(*device, 8, 8);
}

TEST_F(GLDevice, AlphaBlendingWithSourceAlpha) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    ASSERT_EQ(DrawQuad(-1, -1, 1, 1, 0.5f, 0x80FF0000), D3D_OK);
    EXPECT_TRUE(Near(PixelAt(*device, 8, 8), 0x80007F, 1)) << std::hex << PixelAt(*device, 8, 8);
}

// The frame has no alpha of its own (X8R8G8B8): blends read its alpha as 1, whatever alpha
// the draws before wrote.
TEST_F(GLDevice, DestinationAlphaOfTheFrameIsOne) {
    ASSERT_EQ(DrawQuad(-1, -1, 1, 1, 0.5f, 0x40C08000), D3D_OK);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_INVDESTALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_DESTALPHA);
    ASSERT_EQ(DrawQuad(-1, -1, 1, 1, 0.4f, 0xFF00FFFF), D3D_OK);
    EXPECT_EQ(PixelAt(*device, 8, 8), 0xC08000u) << std::hex << PixelAt(*device, 8, 8);
}

TEST_F(GLDevice, AlphaTestComparesTheByteWithTheReference) {
    const struct {
        DWORD alpha, ref, func;
        bool drawn;
    } cases[] = {
        {0x40, 0x40, D3DCMP_GREATEREQUAL, true},  {0x40, 0x41, D3DCMP_GREATEREQUAL, false},
        {0x00, 0x01, D3DCMP_GREATEREQUAL, false}, {0x40, 0x41, D3DCMP_LESS, true},
        {0x40, 0x40, D3DCMP_LESS, false},         {0x40, 0x40, D3DCMP_EQUAL, true},
    };
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    for (const auto& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1, 0);
        device->SetRenderState(D3DRS_ALPHAREF, c.ref);
        device->SetRenderState(D3DRS_ALPHAFUNC, c.func);
        ASSERT_EQ(DrawQuad(-1, -1, 1, 1, 0.5f, c.alpha << 24 | 0x00FF00), D3D_OK);
        EXPECT_EQ(PixelAt(*device, 8, 8), c.drawn ? 0x00FF00u : 0x0000FFu)
            << std::hex << c.alpha << " " << c.ref << " " << c.func;
    }
}

TEST_F(GLDevice, DepthTestLessOrEqualIsTheDefault) {
    ASSERT_EQ(DrawQuad(-1, -1, 1, 1, 0.5f, 0xFFFF0000), D3D_OK);
    EXPECT_EQ(PixelAt(*device, 8, 8), 0xFF0000u);
    DrawQuad(-1, -1, 1, 1, 0.5f, 0xFF00FF00); // equal depth passes
    EXPECT_EQ(PixelAt(*device, 8, 8), 0x00FF00u);
    DrawQuad(-1, -1, 1, 1, 0.7f, 0xFFFFFFFF); // behind: hidden
    EXPECT_EQ(PixelAt(*device, 8, 8), 0x00FF00u);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    DrawQuad(-1, -1, 1, 1, 0.3f, 0xFF808080); // in front, but leaves the depth as it was
    DrawQuad(-1, -1, 1, 1, 0.4f, 0xFFFFFF00);
    EXPECT_EQ(PixelAt(*device, 8, 8), 0xFFFF00u);
}

TEST_F(GLDevice, CullingByScreenWinding) {
    // MakeQuad gives clockwise corners; the reversed list is counter-clockwise.
    TTestVertex clockwise[6], counter[6];
    MakeQuad(clockwise, -1, -1, 1, 1, 0.5f, 0xFFFF0000);
    for (int i = 0; i < 6; ++i)
        counter[i] = clockwise[5 - i];
    const struct {
        DWORD cull;
        bool clockwiseDrawn, counterDrawn;
    } cases[] = {{D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
    for (const auto& c : cases) {
        device->SetRenderState(D3DRS_CULLMODE, c.cull);
        for (auto [vertices, drawn] :
             {std::pair{clockwise, c.clockwiseDrawn}, {counter, c.counterDrawn}}) {
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1, 0);
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, vertices, sizeof(TTestVertex));
            EXPECT_EQ(PixelAt(*device, 8, 8), drawn ? 0xFF0000u : 0x0000FFu) << c.cull;
        }
    }
}

// A strip's and a fan's triangles all keep the winding of their first: under counter-clockwise
// culling every one is drawn, under clockwise culling none, alone or after a list.
TEST_F(GLDevice, StripsAndFansKeepTheirWindingOnEveryTriangle) {
    auto corner = [](float x, float y) {
        return TTestVertex{x, y, 0.5f, 0, 0, -1, 0xFFFF0000, 0, 0};
    };
    // Clockwise on screen from the first triangle on, each covering the whole frame.
    const TTestVertex strip[6] = {corner(-1.5f, -1.5f), corner(-1.5f, 1.5f), corner(0, -1.5f),
                                  corner(0, 1.5f),      corner(1.5f, -1.5f), corner(1.5f, 1.5f)};
    const TTestVertex fan[6] = {corner(0, 0),       corner(-1.5f, -1.5f), corner(-1.5f, 1.5f),
                                corner(1.5f, 1.5f), corner(1.5f, -1.5f),  corner(-1.5f, -1.5f)};
    TTestVertex offFrame[6];
    MakeQuad(offFrame, 2, 2, 3, 3, 0.5f, 0xFFFF0000);
    for (bool afterList : {false, true})
        for (DWORD cull : {DWORD(D3DCULL_CCW), DWORD(D3DCULL_CW)})
            for (auto [type, vertices] :
                 {std::pair{D3DPT_TRIANGLESTRIP, strip}, std::pair{D3DPT_TRIANGLEFAN, fan}}) {
                device->SetRenderState(D3DRS_CULLMODE, cull);
                device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1, 0);
                device->BeginScene();
                if (afterList)
                    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, offFrame, sizeof(TTestVertex));
                ASSERT_EQ(device->DrawPrimitiveUP(type, 4, vertices, sizeof(TTestVertex)), D3D_OK);
                device->EndScene();
                const uint32_t want = cull == D3DCULL_CCW ? 0xFF0000u : 0x0000FFu;
                for (int y = 0; y < 16; y += 3)
                    for (int x = 0; x < 16; x += 3)
                        ASSERT_EQ(PixelAt(*device, x, y), want)
                            << "type " << type << " cull " << cull << " at " << x << "," << y;
            }
}

// ---- Surfaces ----

// A lockable surface's pixel (x, y), y from the top, as 0xRRGGBB.
uint32_t SurfacePixel(IDirect3DSurface8& surface, int x, int y) {
    D3DLOCKED_RECT locked;
    if (FAILED(surface.LockRect(&locked, nullptr, 0))) return 0xDEADBEEF;
    uint32_t pixel = 0;
    std::memcpy(&pixel, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    surface.UnlockRect();
    return pixel & 0xFFFFFF;
}

void FillSurface(IDirect3DSurface8& surface, const std::function<uint32_t(int, int)>& color) {
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface.LockRect(&locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < surface.Height(); ++y)
        for (UINT x = 0; x < surface.Width(); ++x) {
            const uint32_t c = color(int(x), int(y)) | 0xFF000000u;
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &c, 4);
        }
    surface.UnlockRect();
}

// The frame copied out in the middle of a scene holds every draw so far, top row first.
TEST_F(GLDevice, FrameCopiedOutMidSceneHasItsTopRowFirst) {
    LPDIRECT3DSURFACE8 frame, image;
    ASSERT_EQ(device->GetRenderTarget(&frame), D3D_OK);
    ASSERT_EQ(device->CreateImageSurface(16, 16, D3DFMT_X8R8G8B8, &image), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // A marker over the top rows (pixel centres lie on integer coordinates, so the quad reaches
    // past the frame's edges rather than onto a row of centres).
    ASSERT_EQ(DrawQuad(-1.5f, 0.7f, 1.5f, 1.5f, 0.5f, 0xFFFF0000), D3D_OK);
    ASSERT_EQ(device->CopyRects(frame.get(), nullptr, 0, image.get(), nullptr), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    for (int x : {0, 7, 15}) {
        EXPECT_EQ(SurfacePixel(*image, x, 0), 0xFF0000u) << x;
        EXPECT_EQ(SurfacePixel(*image, x, 1), 0xFF0000u) << x;
        EXPECT_EQ(SurfacePixel(*image, x, 15), 0x0000FFu) << x;
    }
}

// A pattern copied into the frame lies under the scene's later draws.
TEST_F(GLDevice, PatternCopiedInLiesUnderLaterDraws) {
    LPDIRECT3DSURFACE8 frame, target;
    ASSERT_EQ(device->GetRenderTarget(&frame), D3D_OK);
    ASSERT_EQ(
        device->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &target),
        D3D_OK);
    auto pattern = [](int x, int y) { return (x + y) % 2 ? 0x00FFFF00u : 0x00FF00FFu; };
    FillSurface(*target, pattern);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->CopyRects(target.get(), nullptr, 0, frame.get(), nullptr), D3D_OK);
    ASSERT_EQ(DrawQuad(-1.5f, -1.5f, -0.06f, 1.5f, 0.5f, 0xFF00FF00), D3D_OK); // the left half
    ASSERT_EQ(device->EndScene(), D3D_OK);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // PixelAt counts rows from the bottom; the pattern's row 0 is the top.
            const uint32_t want = x < 8 ? 0x00FF00u : pattern(x, 15 - y);
            ASSERT_EQ(PixelAt(*device, x, y), want) << x << "," << y;
        }
}

// Rectangles with destination points move exactly those pixels, both ways.
TEST_F(GLDevice, CopyRectsMovesExactlyTheRectangles) {
    LPDIRECT3DSURFACE8 frame, source, image;
    ASSERT_EQ(device->GetRenderTarget(&frame), D3D_OK);
    ASSERT_EQ(device->CreateImageSurface(16, 16, D3DFMT_X8R8G8B8, &source), D3D_OK);
    ASSERT_EQ(device->CreateImageSurface(16, 16, D3DFMT_X8R8G8B8, &image), D3D_OK);
    auto pattern = [](int x, int y) { return uint32_t(x * 16 + y * 4096 + 0x808080); };
    FillSurface(*source, pattern);
    const RECT rects[] = {{0, 0, 3, 2}, {10, 12, 16, 16}};
    const POINT points[] = {{5, 6}, {0, 0}};
    ASSERT_EQ(device->CopyRects(source.get(), rects, 2, frame.get(), points), D3D_OK);
    auto moved = [&](int x, int y, uint32_t* from) {
        for (int i = 0; i < 2; ++i) {
            const int sx = x - points[i].x + rects[i].left, sy = y - points[i].y + rects[i].top;
            if (sx >= rects[i].left && sx < rects[i].right && sy >= rects[i].top &&
                sy < rects[i].bottom) {
                *from = pattern(sx, sy) & 0xFFFFFF;
                return true;
            }
        }
        return false;
    };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint32_t from = 0;
            const uint32_t want = moved(x, y, &from) ? from : 0x0000FFu;
            ASSERT_EQ(PixelAt(*device, x, 15 - y), want) << x << "," << y;
        }

    // Out again: the same rectangles of the frame land at their own places in the image.
    FillSurface(*image, [](int, int) { return 0x123456u; });
    const RECT out[] = {{5, 6, 8, 8}, {14, 0, 16, 1}};
    ASSERT_EQ(device->CopyRects(frame.get(), out, 2, image.get(), nullptr), D3D_OK);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            bool inside = false;
            for (const RECT& r : out)
                inside |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            const uint32_t want = inside ? PixelAt(*device, x, 15 - y) : 0x123456u;
            ASSERT_EQ(SurfacePixel(*image, x, y), want) << x << "," << y;
        }
}

// The frame read as B, G, R rows, bottom row first, for widths that are no multiple of the
// pixels converted at a time, into rows with and without padding, which stays untouched.
TEST(GLDeviceRows, FramesOfEveryWidthReadPixelByPixel) {
    auto pattern = [](int x, int y) {
        return uint32_t(0x030507 * (x + 1) + 0x112233 * y) & 0xFFFFFF;
    };
    for (UINT side : {1u, 5u, 7u, 13u}) {
        auto device = MakeSoftwareDevice(side);
        ASSERT_TRUE(device) << "no software OpenGL device";
        LPDIRECT3DSURFACE8 frame, source;
        ASSERT_EQ(device->GetRenderTarget(&frame), D3D_OK);
        ASSERT_EQ(device->CreateImageSurface(side, side, D3DFMT_X8R8G8B8, &source), D3D_OK);
        FillSurface(*source, pattern);
        ASSERT_EQ(device->CopyRects(source.get(), nullptr, 0, frame.get(), nullptr), D3D_OK);
        for (UINT pitch : {side * 3, side * 3 + 5}) {
            std::vector<uint8_t> rows(size_t(pitch) * side, 0xEE);
            ASSERT_EQ(device->ReadFrame(rows.data(), pitch), D3D_OK);
            for (UINT y = 0; y < side; ++y) {
                const uint8_t* row = rows.data() + size_t(y) * pitch;
                for (UINT x = 0; x < side; ++x) {
                    const uint8_t* p = row + 3 * x;
                    const uint32_t got = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                    ASSERT_EQ(got, pattern(int(x), int(side - 1 - y)))
                        << side << " wide, pitch " << pitch << ", at " << x << "," << y;
                }
                for (UINT at = side * 3; at < pitch; ++at)
                    ASSERT_EQ(row[at], 0xEE) << "padding of row " << y;
            }
        }
    }
}

// ---- The state cache ----

// A run of overlapping draws, each after a change of one state group (and one clear, which
// resets the depth mask behind the cache's back), drawn on `device`.
void DrawOneGroupAtATime(IDirect3DDevice8& device, LPDIRECT3DTEXTURE8 texture) {
    D3DXMATRIX world;
    LookAlongZ(device);
    D3DLIGHT8 light;
    light.Diffuse = light.Specular = {1, 1, 1, 1};
    light.Direction = {0.3f, -0.2f, 1};
    device.SetLight(0, &light);
    device.LightEnable(0, 1);
    D3DMATERIAL8 material;
    material.Diffuse = material.Ambient = {0.6f, 0.5f, 0.4f, 0.8f};
    material.Specular = {1, 1, 1, 1};
    material.Power = 8;
    device.SetMaterial(&material);
    device.SetRenderState(D3DRS_LIGHTING, 1);
    device.SetRenderState(D3DRS_SPECULARENABLE, 1);
    device.SetRenderState(D3DRS_AMBIENT, 0x00303030);
    device.SetVertexShader(kvFVF_PosNormalDiffuseTex);
    device.SetTexture(0, texture);
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);

    TTestVertex quad[6];
    MakeQuad(quad, -3, -3, 3, 3, 0, 0x80FFFFFF);
    int step = 0;
    auto draw = [&] {
        D3DXMatrixTranslation(&world, float(step % 3) - 1, float(step % 2), 6 + step * 0.1f);
        device.SetTransform(D3DTS_WORLD, &world);
        device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(TTestVertex));
        ++step;
    };
    device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1, 0);
    device.BeginScene();
    draw(); // the transforms change with every draw
    light.Direction = {-0.5f, 0.4f, 1};
    device.SetLight(0, &light);
    draw();
    material.Ambient = {0.2f, 0.9f, 0.3f, 0.5f}; // the diffuse colour is the vertex's
    material.Emissive = {0.3f, 0, 0.1f, 0};
    device.SetMaterial(&material);
    draw();
    device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    draw();
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    draw();
    device.SetTexture(0, nullptr);
    draw();
    device.SetTexture(0, texture);
    draw();
    device.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    draw();
    device.Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0);
    draw();
    draw(); // farther, but depth is not written: drawn over the last one
    device.EndScene();
}

TEST(GLDeviceCache, OneGroupChangesGiveTheSameFrameWithAndWithoutTheCache) {
    auto [cached, uncached] = DefaultAndOtherDevice(32, {.StateCache = false});
    ASSERT_TRUE(cached && uncached) << "no software OpenGL device";
    LPDIRECT3DTEXTURE8 texture;
    ASSERT_EQ(cached->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int i = 0; i < 16; ++i)
        static_cast<uint32_t*>(locked.pBits)[i] = 0xFF000000u | uint32_t(i) * 0x0F0B07u;
    texture->UnlockRect(0);
    // Each device makes its own GL texture of the shared one; they must not share the name.
    LPDIRECT3DTEXTURE8 second;
    ASSERT_EQ(uncached->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &second),
              D3D_OK);
    ASSERT_EQ(second->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::memcpy(locked.pBits, texture->Bits(), 64);
    second->UnlockRect(0);

    DrawOneGroupAtATime(*cached, texture);
    DrawOneGroupAtATime(*uncached, second);
    const QImage a = cached->FrameImage(), b = uncached->FrameImage();
    EXPECT_EQ(a, b);
    if (a != b) {
        a.save("failed-GLDeviceCache-cached.png");
        b.save("failed-GLDeviceCache-uncached.png");
    }
    // And the draws did show: more than the clear colour is on the frame.
    EXPECT_NE(a.pixel(16, 16) & 0xFFFFFF, 0x102030u);
}

} // namespace

// ---- One program for each shape of the fragment shader ----

namespace programs {

LPDIRECT3DTEXTURE8 StripedTexture(IDirect3DDevice8& device) {
    LPDIRECT3DTEXTURE8 texture = nullptr;
    if (FAILED(device.CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture)))
        return nullptr;
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    for (uint32_t i = 0; i < 64; ++i) // alpha from 0 up, so the alpha tests cut it
        static_cast<uint32_t*>(locked.pBits)[i] = (i * 4) << 24 | i * 0x030507u;
    texture->UnlockRect(0);
    return texture;
}

// After the run of single group changes: a cross fade (the second picture whole behind, the
// first in front at the alpha of its corners), each alpha test, each stage operation, and a new
// view drawn by one program before another, lit with specular, comes back to it.
void DrawEveryShape(IDirect3DDevice8& device, LPDIRECT3DTEXTURE8 texture) {
    DrawOneGroupAtATime(device, texture);
    device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060, 1, 0);
    device.BeginScene();
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 0, 0, 2);
    device.SetTransform(D3DTS_WORLD, &world);
    TTestVertex back[6], front[6];
    MakeQuad(back, -4, -4, 4, 4, 2, 0xFFFFFFFF);
    MakeQuad(front, -2, -2, 2, 2, 0, 0xA0FFFFFF);
    device.SetRenderState(D3DRS_ZWRITEENABLE, 1);
    device.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    device.SetRenderState(D3DRS_ALPHAREF, 1);
    device.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
    device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, back, sizeof(TTestVertex));
    device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, front, sizeof(TTestVertex));

    TTestVertex small[6];
    float x = -3;
    for (DWORD func = D3DCMP_NEVER; func <= D3DCMP_ALWAYS; ++func, x += 0.7f) {
        device.SetRenderState(D3DRS_ALPHAFUNC, func);
        device.SetRenderState(D3DRS_ALPHAREF, 0x80);
        MakeQuad(small, x, 1, x + 0.6f, 3, 0.5f, 0xC0FFFFFF);
        device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, small, sizeof(TTestVertex));
    }
    device.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    const DWORD ops[] = {D3DTOP_DISABLE, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, D3DTOP_MODULATE};
    x = -3;
    for (DWORD colorOp : ops)
        for (DWORD alphaOp : ops) {
            device.SetTextureStageState(0, D3DTSS_COLOROP, colorOp);
            device.SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
            MakeQuad(small, x, -3, x + 0.35f, -1, 0.4f, 0x90C08040);
            device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, small, sizeof(TTestVertex));
            x += 0.375f;
        }

    // A new view while the unlit program is current; the lit one must turn its light too.
    device.SetRenderState(D3DRS_LIGHTING, 1);
    device.SetRenderState(D3DRS_SPECULARENABLE, 1);
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    MakeQuad(small, -1, -1, 1, 1, 0.3f, 0xFFFFFFFF);
    device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, small, sizeof(TTestVertex));
    device.SetRenderState(D3DRS_SPECULARENABLE, 0);
    D3DXMATRIX view;
    D3DXVECTOR3 eye{0, 0, 0}, at{0.4f, 0, 1}, up{0, 1, 0}; // turned to the right
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    device.SetTransform(D3DTS_VIEW, &view);
    MakeQuad(small, 0.2f, -1.5f, 1.8f, 1.5f, 0.3f, 0xFFFFFFFF);
    device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, small, sizeof(TTestVertex));
    device.SetRenderState(D3DRS_SPECULARENABLE, 1);
    MakeQuad(small, -1.8f, -1.5f, -0.2f, 1.5f, 0.3f, 0xFFFFFFFF);
    device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, small, sizeof(TTestVertex));
    device.EndScene();
}

} // namespace programs

TEST(GLDevicePrograms, AProgramPerShapeDrawsWhatTheOneGeneralProgramDraws) {
    auto [shaped, one] = DefaultAndOtherDevice(64, {.ProgramPerShape = false});
    ASSERT_TRUE(shaped && one) << "no software OpenGL device";
    LPDIRECT3DTEXTURE8 shapedTexture = programs::StripedTexture(*shaped),
                       oneTexture = programs::StripedTexture(*one);
    ASSERT_TRUE(shapedTexture && oneTexture);

    programs::DrawEveryShape(*shaped, shapedTexture);
    programs::DrawEveryShape(*one, oneTexture);
    const QImage a = shaped->FrameImage(), b = one->FrameImage();
    ASSERT_EQ(a.size(), b.size());
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    EXPECT_EQ(worst, 0);
    if (worst != 0) {
        a.save("failed-GLDevicePrograms-shaped.png");
        b.save("failed-GLDevicePrograms-general.png");
    }
    // And the draws did show: more than the clear colour is on the frame.
    EXPECT_NE(a.pixel(32, 32) & 0xFFFFFF, 0x204060u);
}

// ---- Draws gathered into one call ----

namespace batching {

// Lit, blended, depth-tested particles, each with its own world and material and drawn as a
// strip, a fan and a list under them; in the middle the texture is filled again, the frame
// copied out and a picture copied in, and a state changes. The copy out lands in `copied`.
void DrawParticles(IDirect3DDevice8& device, LPDIRECT3DTEXTURE8 texture, IDirect3DSurface8& picture,
                   IDirect3DSurface8& copied) {
    D3DXMATRIX world;
    LookAlongZ(device);
    D3DLIGHT8 light;
    light.Diffuse = light.Specular = {1, 1, 1, 1};
    light.Direction = {0.5f, 0.5f, 0.7f};
    device.SetLight(0, &light);
    device.LightEnable(0, 1);
    device.SetRenderState(D3DRS_LIGHTING, 1);
    device.SetRenderState(D3DRS_SPECULARENABLE, 1);
    device.SetRenderState(D3DRS_AMBIENT, 0x00202020);
    device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device.SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    device.SetVertexShader(kvFVF_PosNormalDiffuseTex);
    device.SetTexture(0, texture);
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);

    auto v = [](float x, float y, float nx, float ny) {
        return TTestVertex{x, y, 0, nx, ny, -1, 0xFFFFFFFF, x + 0.5f, y + 0.5f};
    };
    const TTestVertex strip[6] = {v(-1, -1, -0.3f, 0), v(-1, 1, -0.3f, 0.2f), v(0, -1, 0, 0),
                                  v(0, 1, 0, 0.3f),    v(1, -1, 0.3f, 0),     v(1, 1, 0.3f, 0.2f)};
    const TTestVertex fan[5] = {v(0, 0, 0, 0), v(-1, -1, -0.5f, -0.5f), v(-1, 1, -0.5f, 0.5f),
                                v(1, 1, 0.5f, 0.5f), v(1, -1, 0.5f, -0.5f)};
    TTestVertex list[6];
    MakeQuad(list, -1, -1, 1, 1, 0, 0xFFFFFFFF, -1);
    D3DMATERIAL8 material;
    material.Specular = {0.8f, 0.8f, 0.8f, 1};
    material.Power = 4;
    auto particle = [&](int i) {
        const float turn = float(i) * 0.37f;
        D3DXMATRIX spin, place;
        D3DXMatrixRotationYawPitchRoll(&spin, turn, turn * 0.5f, turn * 0.2f);
        D3DXMatrixTranslation(&place, float(i % 7) - 3, float(i % 5) - 2, 5 + float(i % 4));
        D3DXMatrixMultiply(&world, &spin, &place);
        device.SetTransform(D3DTS_WORLD, &world);
        material.Diffuse =
            material.Ambient = {0.2f + 0.1f * float(i % 8), 0.9f - 0.1f * float(i % 9), 0.5f,
                                0.4f + 0.05f * float(i % 12)};
        material.Emissive = {material.Diffuse.r / 1.5f, 0, 0, 0};
        device.SetMaterial(&material);
        device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 4, strip, sizeof(TTestVertex));
        device.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 3, fan, sizeof(TTestVertex));
        device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, list, sizeof(TTestVertex));
    };
    LPDIRECT3DSURFACE8 frame;
    device.GetRenderTarget(&frame);
    device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1, 0);
    device.BeginScene();
    for (int i = 0; i < 40; ++i)
        particle(i);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    for (int i = 0; i < 16; ++i)
        static_cast<uint32_t*>(locked.pBits)[i] = 0xFF808080u | uint32_t(i) * 0x070B0Du;
    texture->UnlockRect(0);
    for (int i = 40; i < 60; ++i)
        particle(i);
    device.CopyRects(frame.get(), nullptr, 0, &copied, nullptr);
    device.CopyRects(&picture, nullptr, 0, frame.get(), nullptr);
    for (int i = 60; i < 400; ++i)
        particle(i);
    device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    for (int i = 400; i < 420; ++i)
        particle(i);
    device.EndScene();
}

} // namespace batching

TEST(GLDeviceBatching, GatheredDrawsGiveTheFramesOfDrawsDrawnOneByOne) {
    const auto devices = DefaultAndOtherDevice(64, {.Batching = false});
    ASSERT_TRUE(devices[0] && devices[1]) << "no software OpenGL device";
    QImage frames[2], copies[2];
    for (int i = 0; i < 2; ++i) {
        IDirect3DDevice8& device = *devices[i];
        LPDIRECT3DTEXTURE8 texture = programs::StripedTexture(device);
        LPDIRECT3DSURFACE8 picture, copied;
        ASSERT_TRUE(texture);
        ASSERT_EQ(device.CreateImageSurface(64, 64, D3DFMT_X8R8G8B8, &picture), D3D_OK);
        ASSERT_EQ(device.CreateImageSurface(64, 64, D3DFMT_X8R8G8B8, &copied), D3D_OK);
        FillSurface(*picture, [](int x, int y) { return (x * 4) << 16 | (y * 4) << 8 | 0x40; });
        batching::DrawParticles(device, texture, *picture, *copied);
        frames[i] = device.FrameImage();
        copies[i] = QImage(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                copies[i].setPixel(x, y, SurfacePixel(*copied, x, y));
    }
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_EQ(copies[0], copies[1]);
    if (frames[0] != frames[1] || copies[0] != copies[1]) {
        frames[0].save("failed-GLDeviceBatching-gathered.png");
        frames[1].save("failed-GLDeviceBatching-one-by-one.png");
        copies[0].save("failed-GLDeviceBatching-gathered-copy.png");
        copies[1].save("failed-GLDeviceBatching-one-by-one-copy.png");
    }
    // The particles did show, in the copy and after the picture copied in.
    EXPECT_NE(copies[0].pixel(32, 32) & 0xFFFFFF, 0x203040u);
    EXPECT_NE(frames[0].pixel(32, 32) & 0xFFFFFF, copies[0].pixel(32, 32) & 0xFFFFFF);
}
