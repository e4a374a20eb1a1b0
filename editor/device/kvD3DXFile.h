// The D3DX texture loader the scene transitions and the decorations use: a picture file
// (BMP, JPEG, GIF) into an A8R8G8B8 texture with the file's top row at v = 0, where one colour
// can be keyed to transparent black.
#pragma once

#include "kvD3D8.h"

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFF;
constexpr DWORD D3DX_FILTER_NONE = 1, D3DX_FILTER_POINT = 2, D3DX_FILTER_LINEAR = 3;

// Width and height 0 or D3DX_DEFAULT take the file's size, rounded up to powers of two; a JPEG
// larger than the device's frame takes the size of the smallest scale that still covers it. With
// D3DX_FILTER_NONE the picture is copied unscaled from the top left and the rest of the
// texture is transparent black; any other filter stretches it over the texture. A texel equal
// to `colorKey` (ARGB, the picture opaque) becomes 0; a key of 0 keys nothing. The format may
// be A8R8G8B8 or D3DFMT_UNKNOWN (the file's, which is A8R8G8B8 here); source information and
// palette are not offered and must be null.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice8* device, const char* srcFile, UINT width,
                                     UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                     D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                     void* srcInfo, void* palette, LPDIRECT3DTEXTURE8* texture);
