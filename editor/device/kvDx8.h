// TkvDx8: the editor's one 3D device and its holder. It creates the Direct3D object and a
// device on the preview window, falls back from the hardware to the reference (software)
// device with a warning, and offers the per-frame calls. The main window owns the one
// instance and publishes it as `Dx8` for the drawing units.
#pragma once

#include "kvD3D8.h"

#include <functional>
#include <memory>

class TkvDx8 {
public:
    using TDirect3DCreator = std::function<std::unique_ptr<IDirect3D8>(UINT sdkVersion)>;

    // Stores the arguments, sets the clear colour to opaque black and creates the device; the
    // holder exists afterwards in any case and `Ready` tells whether it can draw.
    TkvDx8(HWND window, bool fullScreen, int width, int height, int colorDepth, int backBufferCount,
           bool hardware, bool depthBuffer, TDirect3DCreator createDirect3D = Direct3DCreate8);
    ~TkvDx8();
    TkvDx8(const TkvDx8&) = delete;
    TkvDx8& operator=(const TkvDx8&) = delete;

    // Releases the device, then the Direct3D object.
    void ReleaseDevice();
    // Clears the depth buffer only (depth 1.0).
    bool ClearZBuffer();
    // Clears target and depth buffer with the clear colour, then begins the scene.
    bool BeginFrame();
    // The in-scene flag follows the call whatever its outcome.
    bool BeginScene();
    bool EndScene();
    // The whole back buffer to the device window.
    bool Present();
    // The same for a frame already read from the device (24-bit rows, bottom row first).
    bool PresentRows(const uint8_t* rows, unsigned pitch);

    HWND Window;
    bool FullScreen;
    int Width, Height;
    int ColorDepth;      // 16 or 32, full screen only
    int BackBufferCount; // full screen only
    bool Hardware;
    bool DepthBuffer;
    bool Ready = false;
    D3DCOLOR ClearColor = 0xFF000000;
    // Set between BeginScene and EndScene; decorations poll it before they touch the device.
    bool InScene = false;
    std::unique_ptr<IDirect3D8> D3D;
    std::unique_ptr<IDirect3DDevice8> Device;
    D3DCAPS8 Caps;
    D3DPRESENT_PARAMETERS PresentParams;

private:
    bool InitDevice(D3DDEVTYPE type);
    TDirect3DCreator createDirect3D_;
};

// The editor's device holder, published by the main window; null until then.
extern TkvDx8* Dx8;
