// Helpers of the pixel tests: a small software device, quads in clip space, and the frame
// saved as PNG when a test fails.
#pragma once

#include "kvD3D8.h"
#include "kvGLDevice.h"

#include <QImage>
#include <gtest/gtest.h>
#include <memory>
#include <string>

struct TTestVertex {
    float x, y, z, nx, ny, nz;
    D3DCOLOR diffuse;
    float u, v;
};

// A software device of `size` × `size` pixels with a depth buffer and identity transforms,
// so positions are Direct3D clip coordinates (depth 0 to 1).
inline std::unique_ptr<IDirect3DDevice8> MakeSoftwareDevice(UINT size = 16) {
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = params.BackBufferHeight = size;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.Windowed = 1;
    params.EnableAutoDepthStencil = 1;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    return kvCreateGLDevice(D3DDEVTYPE_REF, params);
}

// Four corners clockwise on screen (bottom left, top left, top right, bottom right) as the
// triangles (0, 1, 2) and (0, 2, 3).
inline void MakeQuad(TTestVertex out[6], float left, float bottom, float right, float top, float z,
                     D3DCOLOR color, float nz = -1) {
    const TTestVertex c[4] = {{left, bottom, z, 0, 0, nz, color, 0, 0},
                              {left, top, z, 0, 0, nz, color, 0, 1},
                              {right, top, z, 0, 0, nz, color, 1, 1},
                              {right, bottom, z, 0, 0, nz, color, 1, 0}};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        out[i] = c[order[i]];
}

// Pixel (x, y) of the frame, y counted from the bottom, as 0xRRGGBB.
inline uint32_t PixelAt(IDirect3DDevice8& device, int x, int y) {
    std::vector<uint8_t> rows(device.Width() * device.Height() * 3);
    if (FAILED(device.ReadFrame(rows.data(), device.Width() * 3))) return 0xDEADBEEF;
    const uint8_t* p = rows.data() + (size_t(y) * device.Width() + x) * 3;
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

inline bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift <= 16; shift += 8) {
        int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

// Saves the frame beside the test programs when the running test has failed.
inline void SaveFrameIfFailed(IDirect3DDevice8& device) {
    if (!::testing::Test::HasFailure()) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        std::string("failed-") + info->test_suite_name() + "-" + info->name() + ".png";
    device.FrameImage().save(QString::fromStdString(name));
    ADD_FAILURE() << "frame saved as " << name;
}
