/*
 * Checks the D3DX matrix helpers against their written definitions with row vectors and
 * left-handed axes: a point is a row multiplied by the matrix, so translation sits in the fourth
 * row and products apply their first matrix first. Texture creation is checked on a recording
 * device for power-of-two sizing, mipmap counts and a null device.
 */
#include "kvD3DX.h"
#include "kvRecordingDevice.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr float pi = 3.14159265f;

// Treats the point as the row (x, y, z, 1) times m and keeps the resulting w.
D3DXVECTOR4 Transform(float x, float y, float z, const D3DXMATRIX& m) {
    D3DXVECTOR3 v{x, y, z};
    D3DXVECTOR4 out;
    D3DXVec3Transform(&out, &v, &m);
    return out;
}

void ExpectPoint(const D3DXVECTOR4& p, float x, float y, float z, float w = 1) {
    EXPECT_NEAR(p.x, x, 1e-5);
    EXPECT_NEAR(p.y, y, 1e-5);
    EXPECT_NEAR(p.z, z, 1e-5);
    EXPECT_NEAR(p.w, w, 1e-5);
}

TEST(D3DX, PerspectiveFovLHMatchesItsDefinition) {
    D3DXMATRIX m;
    D3DXMatrixPerspectiveFovLH(&m, pi / 4, 1.2222222f, 10, 200);
    const float yScale = 1 / std::tan(pi / 8), xScale = yScale / 1.2222222f;
    EXPECT_NEAR(m.m[0][0], xScale, 1e-5);
    EXPECT_NEAR(m.m[1][1], yScale, 1e-5);
    // The third column holds zf/(zf-zn) = 200/190, and the fourth row -zn*zf/(zf-zn).
    EXPECT_NEAR(m.m[2][2], 200 / 190.0f, 1e-5);
    EXPECT_EQ(m.m[2][3], 1);
    EXPECT_NEAR(m.m[3][2], -10 * 200 / 190.0f, 1e-4);
    EXPECT_EQ(m.m[3][3], 0);
    // Depth 0 at the near plane, w at the far one.
    EXPECT_NEAR(Transform(0, 0, 10, m).z, 0, 1e-4);
    ExpectPoint(Transform(0, 0, 200, m), 0, 0, 200, 200);
}

TEST(D3DX, RotationsAreLeftHandedRowVectorMatrices) {
    D3DXMATRIX m;
    D3DXMatrixRotationX(&m, pi / 2);
    // The row (0, 1, 0) picks out row 1, which is (0, c, s) = (0, 0, 1) at a quarter turn.
    ExpectPoint(Transform(0, 1, 0, m), 0, 0, 1);
    EXPECT_NEAR(m.m[1][2], 1, 1e-6); // [1 0 0; 0 c s; 0 -s c]
    D3DXMatrixRotationY(&m, pi / 2);
    ExpectPoint(Transform(0, 0, 1, m), 1, 0, 0);
    D3DXMatrixRotationZ(&m, pi / 2);
    ExpectPoint(Transform(1, 0, 0, m), 0, 1, 0);
    D3DXVECTOR3 axis{0, 0, 5}; // not of unit length
    // An axis of length 5 is normalised, so this turns like RotationZ.
    D3DXMatrixRotationAxis(&m, &axis, pi / 2);
    ExpectPoint(Transform(1, 0, 0, m), 0, 1, 0);
}

TEST(D3DX, YawPitchRollIsRollThenPitchThenYaw) {
    D3DXMATRIX ypr, roll, pitch, yaw, product;
    D3DXMatrixRotationYawPitchRoll(&ypr, 0.3f, 0.5f, 0.7f);
    D3DXMatrixRotationZ(&roll, 0.7f);
    D3DXMatrixRotationX(&pitch, 0.5f);
    D3DXMatrixRotationY(&yaw, 0.3f);
    // With row vectors, roll times pitch times yaw applies roll first.
    D3DXMatrixMultiply(&product, &roll, &pitch);
    D3DXMatrixMultiply(&product, &product, &yaw);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(ypr.m[r][c], product.m[r][c], 1e-6);
}

TEST(D3DX, MultiplyAppliesTheFirstMatrixFirst) {
    D3DXMATRIX rotate, move, m;
    D3DXMatrixRotationZ(&rotate, pi / 2);
    D3DXMatrixTranslation(&move, 10, 0, 0);
    D3DXMatrixMultiply(&m, &rotate, &move); // rotate, then translate
    // (1, 0, 0) turns to (0, 1, 0), then moves to (10, 1, 0).
    ExpectPoint(Transform(1, 0, 0, m), 10, 1, 0);
    EXPECT_EQ(m.m[3][0], 10); // translation in the fourth row
    D3DXMatrixScaling(&m, 2, 3, 4);
    ExpectPoint(Transform(1, 1, 1, m), 2, 3, 4);
}

TEST(D3DX, LookAtLHLooksAlongPositiveZ) {
    D3DXMATRIX m;
    D3DXVECTOR3 eye{0, 0, -0.001f}, at{0, 0, 0}, up{0, 1, 0};
    D3DXMatrixLookAtLH(&m, &eye, &at, &up);
    // The eye sits 0.001 behind the origin, so every view z grows by 0.001.
    ExpectPoint(Transform(1, 2, 10, m), 1, 2, 10.001f);
    D3DXVECTOR3 side{5, 0, 0};
    D3DXMatrixLookAtLH(&m, &side, &at, &up); // looking along -x: +z is to the right
    // Looking along -x with up +y, the view's x axis is up crossed with (-1, 0, 0), which is +z;
    // the eye is 5 away, so z is 5.
    ExpectPoint(Transform(0, 0, 1, m), 1, 0, 5);
}

TEST(D3DX, CreateTextureRoundsSidesUpToPowersOfTwo) {
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = params.BackBufferHeight = 8;
    TkvRecordingDevice device(params, D3DDEVTYPE_REF);
    const struct {
        UINT width, height, wantWidth, wantHeight;
    } cases[] = {{100, 60, 128, 64}, {256, 256, 256, 256},   {257, 1, 512, 1},
                 {0, 3, 1, 4},       {720, 576, 1024, 1024}, {5000, 2, 4096, 2}};
    for (const auto& c : cases) {
        LPDIRECT3DTEXTURE8 texture;
        ASSERT_EQ(D3DXCreateTexture(&device, c.width, c.height, 1, 0, D3DFMT_A8R8G8B8,
                                    D3DPOOL_MANAGED, &texture),
                  D3D_OK)
            << c.width << "x" << c.height;
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, c.wantWidth) << c.width;
        EXPECT_EQ(desc.Height, c.wantHeight) << c.height;
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    }
    LPDIRECT3DTEXTURE8 texture;
    EXPECT_EQ(D3DXCreateTexture(&device, 64, 64, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    // Zero levels asks for the full chain, 64 down to 1: seven levels.
    EXPECT_EQ(texture->GetLevelCount(), 7u);
    EXPECT_EQ(D3DXCreateTexture(nullptr, 64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
}

} // namespace
