// A run of draws gathered for one GL draw call: the vertices of every draw packed one after
// another, and their triangles as one indexed list, strips and fans taken apart in the order
// the rasterizer takes them apart itself. A decoration draws each particle's mesh part by part
// under the same states: gathered, a particle costs one draw call instead of one a part.
// Nothing here calls GL; the GL backend uploads and draws what it holds.
#pragma once

#include "kvD3D8.h"

#include <cstdint>
#include <vector>

class TkvDrawBatch {
public:
    bool Empty() const { return vertexCount_ == 0; }
    UINT VertexCount() const { return vertexCount_; }
    UINT VertexSize() const { return vertexSize_; }
    const std::vector<uint8_t>& Vertices() const { return vertices_; }
    const std::vector<uint32_t>& Indices() const { return indices_; }

    // Adds `vertexCount` vertices of `vertexSize` bytes each, `stride` bytes apart, as the
    // triangles of `type`. Every draw of a batch has the same vertex size.
    void Add(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT vertexCount, const uint8_t* vertices,
             UINT stride, UINT vertexSize);
    void Clear();

private:
    std::vector<uint8_t> vertices_;
    std::vector<uint32_t> indices_;
    UINT vertexCount_ = 0, vertexSize_ = 0;
};
