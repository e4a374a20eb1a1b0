// A device holder on the recording backend, for exact geometry tests.
#pragma once

#include "kvD3DX.h"
#include "kvDx8.h"
#include "kvRecordingDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

inline std::unique_ptr<TkvDx8> MakeRecordingDx8(int width = 352, int height = 288) {
    auto dx8 = std::make_unique<TkvDx8>(nullptr, false, width, height, 0, 0, true, true, [](UINT) {
        return std::make_unique<TkvRecordingDirect3D>();
    });
    return dx8;
}

inline TkvRecordingDevice& Recorder(TkvDx8& dx8) {
    return static_cast<TkvRecordingDevice&>(*dx8.Device);
}

// Expects vertex `index` of a recorded draw, placed by the draw's world, at `at`, and its normal
// along `normal` when one is given (compared as directions: some motions write it unnormalised).
inline void ExpectDrawnVertex(const TkvRecordedDraw& draw, size_t index, const D3DXVECTOR3& at,
                              const std::optional<D3DXVECTOR3>& normal) {
    ASSERT_LT(index, draw.Vertices.size());
    const TkvRecordedVertex& v = draw.Vertices[index];
    const D3DXVECTOR3 position{v.x, v.y, v.z};
    D3DXVECTOR4 drawn;
    D3DXVec3Transform(&drawn, &position, &draw.State.World);
    EXPECT_NEAR(drawn.x / drawn.w, at.x, 2e-3);
    EXPECT_NEAR(drawn.y / drawn.w, at.y, 2e-3);
    EXPECT_NEAR(drawn.z / drawn.w, at.z, 2e-3);
    if (!normal) return;
    const float length = std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
    ASSERT_GT(length, 0);
    EXPECT_NEAR(v.nx / length, normal->x, 1e-4);
    EXPECT_NEAR(v.ny / length, normal->y, 1e-4);
    EXPECT_NEAR(v.nz / length, normal->z, 1e-4);
}
