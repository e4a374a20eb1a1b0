#include "kvTestFrames.h"

#include <glm/glm.hpp>

#include "kvD3DX.h"

namespace {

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
    // Texel row 0 (v = 0) is the bottom row of the frame, as the frame's first row.
    // Direct3D puts pixel centres on integer coordinates counted from the top left, so columns
    // 0 mod 4 and (from the bottom) rows 3 mod 4 sample texel edges exactly, which may round
    // either way; they are left out.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (x % 4 == 0 || y % 4 == 3) continue;
            uint32_t pixel = PixelAt(*device, x, y);
            EXPECT_TRUE(Near(pixel, texel(x / 4, y / 4) & 0xFFFFFF, 1))
                << x << "," << y << " " << std::hex << pixel;
        }
    }
}

// The Direct3D 8 lighting of one vertex, computed here from its definition.
glm::vec3 DirectLighting(glm::vec3 position, glm::vec3 normal, glm::vec3 lightDirection,
                         glm::vec3 vertexColor, glm::vec3 globalAmbient, glm::vec3 emissive,
                         glm::vec3 specular, float power) {
    glm::vec3 toLight = -glm::normalize(lightDirection);
    float nDotL = glm::dot(normal, toLight);
    glm::vec3 color = emissive + vertexColor * globalAmbient;
    glm::vec3 highlight(0);
    if (nDotL > 0) {
        color += vertexColor * nDotL;
        glm::vec3 halfway = glm::normalize(toLight + glm::normalize(-position));
        highlight = specular * std::pow(std::max(0.0f, glm::dot(normal, halfway)), power);
    }
    return glm::clamp(glm::clamp(color, 0.0f, 1.0f) + glm::clamp(highlight, 0.0f, 1.0f), 0.0f,
                      1.0f);
}

TEST_F(GLDevice, LitQuadFollowsTheDirect3DLightingFormula) {
    // A quad scaled by 2 in world space: its normal is transformed to half length and is not
    // renormalised. The corners lie symmetric about the view axis, so all four get the same
    // colour and the quad is flat.
    D3DXMATRIX world, view, projection;
    D3DXMatrixScaling(&world, 2, 2, 2);
    D3DXVECTOR3 eye{0, 0, 0}, at{0, 0, 1}, up{0, 1, 0};
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2, 1, 1, 100);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    D3DLIGHT8 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Specular = {1, 1, 1, 1};
    light.Direction = {0, 0, 2}; // normalised by the pipeline
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    D3DMATERIAL8 material;
    material.Diffuse = material.Ambient = {0, 0, 1, 1}; // replaced by the vertex colour
    material.Emissive = {0.1f, 0, 0, 0};
    material.Specular = {1, 1, 1, 1};
    material.Power = 2;
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0x00404040);
    ASSERT_EQ(DrawQuad(-6, -6, 6, 6, 5, 0xFFCC9966), D3D_OK);

    glm::vec3 expected = DirectLighting({12, 12, 10}, {0, 0, -0.5f}, {0, 0, 1}, {0.8f, 0.6f, 0.4f},
                                        glm::vec3(64 / 255.0f), {0.1f, 0, 0}, glm::vec3(1), 2);
    uint32_t want = uint32_t(expected.r * 255 + 0.5f) << 16 |
                    uint32_t(expected.g * 255 + 0.5f) << 8 | uint32_t(expected.b * 255 + 0.5f);
    for (auto [x, y] : {std::pair{8, 8}, {0, 0}, {15, 15}, {3, 12}})
        EXPECT_TRUE(Near(PixelAt(*device, x, y), want, 2))
            << x << "," << y << " " << std::hex << PixelAt(*device, x, y) << " want " << want;
}

TEST_F(GLDevice, AlphaBlendingWithSourceAlpha) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    ASSERT_EQ(DrawQuad(-1, -1, 1, 1, 0.5f, 0x80FF0000), D3D_OK);
    EXPECT_TRUE(Near(PixelAt(*device, 8, 8), 0x80007F, 1)) << std::hex << PixelAt(*device, 8, 8);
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

} // namespace
