// A GLM matrix stored by columns has the bytes of the Direct3D matrix of the same transform
// stored by rows, so every result is GLM's column-vector matrix copied as it lies; products
// reverse their order.
#include "kvD3DX.h"

#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace {

// Reads the 16 floats in memory order without transposing, because a Direct3D row-major matrix has
// the same bytes as the GLM column-major matrix of the same transform.
glm::mat4 In(const D3DXMATRIX& m) {
    return glm::make_mat4(&m.m[0][0]);
}

// Copies all the floats of GLM's column-major storage into `out->m` as they lie, so the result
// reads as the Direct3D row-vector matrix.
D3DXMATRIX* Out(D3DXMATRIX* out, const glm::mat4& m) {
    std::memcpy(&out->m[0][0], glm::value_ptr(m), sizeof out->m);
    return out;
}

glm::vec3 Vec(const D3DXVECTOR3& v) {
    return {v.x, v.y, v.z};
}

} // namespace

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    return Out(out, glm::mat4(1.0f));
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear,
                                       float zFar) {
    return Out(out, glm::perspectiveLH_ZO(fovY, aspect, zNear, zFar));
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    return Out(out, glm::lookAtLH(Vec(*eye), Vec(*at), Vec(*up)));
}

// GLM applies the rightmost factor to a vector first, so this product turns by roll, then pitch,
// then yaw; its bytes read as Direct3D's Rz × Rx × Ry.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
    const glm::mat4 one(1.0f);
    glm::mat4 m = glm::rotate(one, yaw, {0, 1, 0}) * glm::rotate(one, pitch, {1, 0, 0}) *
                  glm::rotate(one, roll, {0, 0, 1});
    return Out(out, m);
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
    return Out(out, glm::rotate(glm::mat4(1.0f), angle, Vec(*axis)));
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    return Out(out, glm::rotate(glm::mat4(1.0f), angle, {1, 0, 0}));
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    return Out(out, glm::rotate(glm::mat4(1.0f), angle, {0, 1, 0}));
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    return Out(out, glm::rotate(glm::mat4(1.0f), angle, {0, 0, 1}));
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    return Out(out, glm::translate(glm::mat4(1.0f), {x, y, z}));
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float x, float y, float z) {
    return Out(out, glm::scale(glm::mat4(1.0f), {x, y, z}));
}

// In column-vector form, applying `a` then `b` is B·A, and those bytes are Direct3D's A × B. Both
// inputs are read into locals before `Out` writes, which is what lets `out` alias `a` or `b`.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    return Out(out, In(*b) * In(*a));
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    // The column-vector product M·(v, 1) equals Direct3D's (v, 1) × m. For example, a translation
    // by (5, 0, 0) takes v = (1, 2, 3) to (6, 2, 3, 1).
    glm::vec4 r = In(*m) * glm::vec4(Vec(*v), 1.0f);
    *out = {r.x, r.y, r.z, r.w};
    return out;
}

namespace {

// Doubles from 1 until it reaches `side` or `largest`. For example, side 100 with largest 4096
// gives 1, 2, …, 128, so the result is 128. Side 0 gives 1, and side 5000 with largest 4096 stops
// at 4096.
UINT PowerOfTwoAtLeast(UINT side, UINT largest) {
    UINT power = 1;
    while (power < side && power < largest)
        power <<= 1;
    return power;
}

} // namespace

HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          LPDIRECT3DTEXTURE8* texture) {
    if (!device || !texture) return D3DERR_INVALIDCALL;
    D3DCAPS8 caps;
    // The device's caps give the largest side that each dimension may round up to.
    if (FAILED(device->GetDeviceCaps(&caps))) return D3DERR_INVALIDCALL;
    // The substituted format must be the only one the device's CreateTexture accepts, or that call
    // rejects the request.
    if (format == D3DFMT_X8R8G8B8 || format == D3DFMT_UNKNOWN) format = D3DFMT_A8R8G8B8;
    return device->CreateTexture(PowerOfTwoAtLeast(width, caps.MaxTextureWidth),
                                 PowerOfTwoAtLeast(height, caps.MaxTextureHeight), mipLevels, usage,
                                 format, pool, texture);
}
