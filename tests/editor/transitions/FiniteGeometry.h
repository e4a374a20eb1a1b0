// Checks that geometry stays finite: a matrix, a vertex, and every stage of a transition
// engine's steps. A division by a vanishing length shows as an infinity or a NaN here long
// before it shows in a picture.
#pragma once

#include "kvD3D.h"
#include "kvD3D8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace finitegeometry {

inline bool Finite(const D3DMATRIX& m) {
    for (const auto& row : m.m)
        for (float value : row)
            if (!std::isfinite(value)) return false;
    return true;
}

inline bool Finite(const TkvVertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.nx) &&
           std::isfinite(v.ny) && std::isfinite(v.nz) && std::isfinite(v.u) && std::isfinite(v.v);
}

// Steps `engine` from its start through the middle to its end: its world and the vertices of
// its groups stay finite at each stage; `alsoCheck` adds what an engine holds besides.
template <class TEngine>
void ExpectEveryStepFinite(TEngine& engine, const std::function<void(float)>& alsoCheck = {}) {
    for (float p : {0.0f, 0.001f, 0.5f, 0.999f, 1.0f}) {
        engine.Step(p);
        EXPECT_TRUE(Finite(engine.ExchangeWorld)) << p;
        if (alsoCheck) alsoCheck(p);
        for (const TkvGroup& group : engine.Groups)
            for (const TkvVertex& v : group.Group->Vertices())
                ASSERT_TRUE(Finite(v)) << p;
    }
}

} // namespace finitegeometry
