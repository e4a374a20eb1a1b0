#include "kvGLBatch.h"

#include <cstring>

void TkvDrawBatch::Add(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT vertexCount,
                       const uint8_t* vertices, UINT stride, UINT vertexSize) {
    vertexSize_ = vertexSize;
    const size_t at = vertices_.size();
    vertices_.resize(at + size_t(vertexSize) * vertexCount);
    if (stride == vertexSize) {
        std::memcpy(&vertices_[at], vertices, size_t(vertexSize) * vertexCount);
    } else {
        for (UINT i = 0; i < vertexCount; ++i)
            std::memcpy(&vertices_[at + size_t(i) * vertexSize], vertices + size_t(i) * stride,
                        vertexSize);
    }
    // Each triangle's corners in the order GL gives a strip's or a fan's triangle (the newest
    // vertex last, odd strip triangles with their first two corners swapped), so the winding
    // and the pixels stay as drawn one by one.
    const uint32_t base = vertexCount_;
    switch (type) {
    case D3DPT_TRIANGLELIST:
        for (uint32_t i = 0; i < primitiveCount * 3; ++i)
            indices_.push_back(base + i);
        break;
    case D3DPT_TRIANGLESTRIP:
        for (uint32_t i = 0; i < primitiveCount; ++i) {
            const uint32_t odd = i & 1;
            indices_.push_back(base + i + odd);
            indices_.push_back(base + i + 1 - odd);
            indices_.push_back(base + i + 2);
        }
        break;
    case D3DPT_TRIANGLEFAN:
        for (uint32_t i = 0; i < primitiveCount; ++i) {
            indices_.push_back(base);
            indices_.push_back(base + i + 1);
            indices_.push_back(base + i + 2);
        }
        break;
    }
    vertexCount_ += vertexCount;
}

void TkvDrawBatch::Clear() {
    vertices_.clear();
    indices_.clear();
    vertexCount_ = 0;
}
