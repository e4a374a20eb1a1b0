/*
 * Implements the recording backend's hooks. Each call logs a text line and only then checks
 * whether it was set to fail, so failed calls still show in Events(). A draw copies the pipeline
 * state in force and decodes every vertex into a TkvRecordedDraw. The frame is a vector of
 * 0x00RRGGBB words that only clears and WriteRect change here; the read and write calls convert
 * between it and the caller's byte rows. The Direct3D object logs each requested device type and
 * keeps a non-owning pointer to the last device it made.
 */
#include "kvRecordingDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

TkvRecordingDevice::TkvRecordingDevice(const D3DPRESENT_PARAMETERS& params, D3DDEVTYPE type)
    : IDirect3DDevice8(params, type), pixels_(size_t(Width()) * Height(), 0) {}

HRESULT TkvRecordingDevice::DoClear(DWORD flags, D3DCOLOR color, float z) {
    char line[64];
    // Logs the values as given, e.g. flags 3, colour 0xFF000000 and z 1 give "Clear 3 FF000000 1".
    std::snprintf(line, sizeof line, "Clear %u %08X %g", unsigned(flags), unsigned(color), z);
    events_.push_back(line);
    if (Failing("Clear")) return E_FAIL;
    // Only a target clear touches the frame, and dropping the alpha byte keeps every pixel in
    // 0x00RRGGBB form.
    if (flags & D3DCLEAR_TARGET) std::fill(pixels_.begin(), pixels_.end(), color & 0xFFFFFF);
    return D3D_OK;
}

HRESULT TkvRecordingDevice::DoDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT vertexCount,
                                   const uint8_t* vertices, UINT stride) {
    events_.push_back("Draw " + std::to_string(type) + " " + std::to_string(primitiveCount));
    // A failing draw is still in Events() but adds nothing to Draws().
    if (Failing("Draw")) return E_FAIL;
    TkvRecordedDraw draw{state_, type, primitiveCount, stride, {}};
    draw.Vertices.resize(vertexCount);
    const DWORD fvf = state_.FVF;
    for (UINT i = 0; i < vertexCount; ++i) {
        const uint8_t* src = vertices + size_t(i) * stride;
        TkvRecordedVertex& v = draw.Vertices[i];
        // The first 24 bytes fill x through nz as six floats; diffuse, if present, follows and
        // moves the texture coordinates 4 bytes on, e.g. with diffuse and TEX1, u and v come from
        // bytes 28 to 35.
        std::memcpy(&v.x, src, 24);
        size_t next = 24;
        if (fvf & D3DFVF_DIFFUSE) {
            std::memcpy(&v.diffuse, src + next, 4);
            next += 4;
        }
        if (fvf & (D3DFVF_TEX1 | D3DFVF_TEX2)) std::memcpy(&v.u, src + next, 8);
        if (fvf & D3DFVF_TEX2) std::memcpy(&v.u1, src + next + 8, 8);
    }
    draws_.push_back(std::move(draw));
    return D3D_OK;
}

HRESULT TkvRecordingDevice::DoReadFrame(uint8_t* bits, UINT pitch) {
    if (Failing("ReadFrame")) return E_FAIL;
    for (UINT y = 0; y < Height(); ++y) {
        uint8_t* row = bits + size_t(y) * pitch;
        // Output row y takes frame row Height()-1-y, so the bottom row goes out first; with height
        // 4, output row 0 is frame row 3.
        const uint32_t* from = pixels_.data() + size_t(Height() - 1 - y) * Width();
        for (UINT x = 0; x < Width(); ++x) {
            // Three bytes per pixel, B then G then R, since blue is the low byte of 0x00RRGGBB.
            row[3 * x] = uint8_t(from[x]);
            row[3 * x + 1] = uint8_t(from[x] >> 8);
            row[3 * x + 2] = uint8_t(from[x] >> 16);
        }
    }
    return D3D_OK;
}

void TkvRecordingDevice::LogRect(const char* call, const RECT& rect) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %d %d %d %d", call, int(rect.left), int(rect.top),
                  int(rect.right), int(rect.bottom));
    events_.push_back(line);
}

HRESULT TkvRecordingDevice::DoReadRect(const RECT& rect, uint8_t* bits, UINT pitch) {
    LogRect("ReadRect", rect);
    if (Failing("ReadRect")) return E_FAIL;
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        // Unlike ReadFrame, rectangle copies run top row first, right and bottom exclusive, with
        // no clipping.
        uint8_t* row = bits + size_t(y - rect.top) * pitch;
        const uint32_t* from = pixels_.data() + size_t(y) * Width() + rect.left;
        for (LONG x = 0; x < rect.right - rect.left; ++x) {
            // Each pixel leaves as a 4-byte word in host byte order with alpha forced to 0xFF.
            const uint32_t pixel = from[x] | 0xFF000000u;
            std::memcpy(row + 4 * x, &pixel, 4);
        }
    }
    return D3D_OK;
}

HRESULT TkvRecordingDevice::DoWriteRect(const RECT& rect, const uint8_t* bits, UINT pitch) {
    LogRect("WriteRect", rect);
    if (Failing("WriteRect")) return E_FAIL;
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        const uint8_t* row = bits + size_t(y - rect.top) * pitch;
        uint32_t* to = pixels_.data() + size_t(y) * Width() + rect.left;
        for (LONG x = 0; x < rect.right - rect.left; ++x) {
            std::memcpy(&to[x], row + 4 * x, 4);
            // Clearing the top byte keeps the 0x00RRGGBB rule whatever alpha the caller sent.
            to[x] &= 0xFFFFFF;
        }
    }
    return D3D_OK;
}

HRESULT TkvRecordingDevice::DoBeginScene() {
    events_.push_back("BeginScene");
    return Failing("BeginScene") ? E_FAIL : D3D_OK;
}

HRESULT TkvRecordingDevice::DoEndScene() {
    events_.push_back("EndScene");
    return Failing("EndScene") ? E_FAIL : D3D_OK;
}

HRESULT TkvRecordingDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (!DisplayModeAvailable || !mode) return D3DERR_NOTAVAILABLE;
    *mode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    return D3D_OK;
}

HRESULT TkvRecordingDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                           DWORD behaviourFlags, D3DPRESENT_PARAMETERS* params,
                                           std::unique_ptr<IDirect3DDevice8>* device) {
    // Every request is recorded, even one rejected below.
    Requests.push_back(type);
    if (!params || !device) return D3DERR_INVALIDCALL;
    // Emptied first, so on any later failure the caller holds no device.
    device->reset();
    // Every type other than HAL depends on ReferenceAvailable.
    bool available = type == D3DDEVTYPE_HAL ? HardwareAvailable : ReferenceAvailable;
    if (!available || params->BackBufferWidth == 0 || params->BackBufferHeight == 0)
        return D3DERR_NOTAVAILABLE;
    auto created = std::make_unique<TkvRecordingDevice>(*params, type);
    LastDevice = created.get();
    *device = std::move(created);
    return D3D_OK;
}
