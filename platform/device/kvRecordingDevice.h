// The recording backend: a device and a Direct3D object that draw nothing but log every
// clear, scene bracket, draw and frame copy with the full pipeline state in force and the
// vertices as given, so geometry and state can be tested exactly without rendering. Its frame
// holds what clears and copies put there. Calls can be made to fail, to test how callers react.
#pragma once

#include "kvD3D8.h"

#include <set>
#include <string>
#include <vector>

// One vertex of a draw, decoded from its format (absent parts stay zero; diffuse is
// 0xFFFFFFFF when the format has no colour).
struct TkvRecordedVertex {
    float x = 0, y = 0, z = 0, nx = 0, ny = 0, nz = 0;
    D3DCOLOR diffuse = 0xFFFFFFFF;
    float u = 0, v = 0;
    float u1 = 0, v1 = 0; // the second texture coordinate
};

struct TkvRecordedDraw {
    TkvPipelineState State;
    D3DPRIMITIVETYPE Type = D3DPT_TRIANGLELIST;
    UINT PrimitiveCount = 0;
    UINT Stride = 0;
    std::vector<TkvRecordedVertex> Vertices;
};

class TkvRecordingDevice : public IDirect3DDevice8 {
public:
    TkvRecordingDevice(const D3DPRESENT_PARAMETERS& params, D3DDEVTYPE type);

    // The calls in order: "Clear 3 FF000000 1", "BeginScene", "Draw 4 2", "EndScene", ...
    const std::vector<std::string>& Events() const { return events_; }
    const std::vector<TkvRecordedDraw>& Draws() const { return draws_; }
    void Forget() {
        events_.clear();
        draws_.clear();
    }
    // Makes the named backend call ("Clear", "Draw", "BeginScene", "EndScene", "ReadFrame",
    // "ReadRect", "WriteRect") fail from now on.
    void Fail(const std::string& call) { failing_.insert(call); }

protected:
    HRESULT DoClear(DWORD flags, D3DCOLOR color, float z) override;
    HRESULT DoDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT vertexCount,
                   const uint8_t* vertices, UINT stride) override;
    // Draws leave no pixels: the frame holds the last clear and what was copied in since.
    HRESULT DoReadFrame(uint8_t* bits, UINT pitch) override;
    HRESULT DoReadRect(const RECT& rect, uint8_t* bits, UINT pitch) override;
    HRESULT DoWriteRect(const RECT& rect, const uint8_t* bits, UINT pitch) override;
    HRESULT DoBeginScene() override;
    HRESULT DoEndScene() override;

private:
    bool Failing(const char* call) const { return failing_.count(call) != 0; }
    void LogRect(const char* call, const RECT& rect);
    std::vector<std::string> events_;
    std::vector<TkvRecordedDraw> draws_;
    std::set<std::string> failing_;
    // The frame, top row first, as 0x00RRGGBB.
    std::vector<uint32_t> pixels_;
};

// Creates recording devices; each device type can be made unavailable.
class TkvRecordingDirect3D : public IDirect3D8 {
public:
    bool HardwareAvailable = true;
    bool ReferenceAvailable = true;
    bool DisplayModeAvailable = true;
    // Device types asked for, in order.
    std::vector<D3DDEVTYPE> Requests;
    // The last device created (owned by whoever asked for it).
    TkvRecordingDevice* LastDevice = nullptr;

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                         D3DPRESENT_PARAMETERS* params,
                         std::unique_ptr<IDirect3DDevice8>* device) override;
};
