/*
 * Implements the device holder. The constructor tries a device of the asked type; on failure it
 * warns, releases and retries with the reference device, and warns again if that fails too. On
 * success it turns off culling and lighting. InitDevice builds the presentation parameters from
 * the stored fields, gets the Direct3D object from the injected creator, creates the device with
 * software vertex processing and reads its caps. Each of its failure paths leaves D3D and Device
 * empty. Every frame call returns false when there is no device, so callers may keep calling them
 * while Ready is false.
 */
#include "kvDx8.h"

#include "Prompt.h"

#include <algorithm>

// Starts null; nothing in this unit assigns it.
TkvDx8* Dx8 = nullptr;

namespace {

const char* const kAlarmCaption = "报警";
const char* const kHardwareFailed = "初始化3D硬件环境失败\r\n现在试验用软件模拟3D功能";
const char* const kSoftwareFailed = "初始化软件模拟3D环境失败";

} // namespace

TkvDx8::TkvDx8(HWND window, bool fullScreen, int width, int height, int colorDepth,
               int backBufferCount, bool hardware, bool depthBuffer,
               TDirect3DCreator createDirect3D)
    : Window(window), FullScreen(fullScreen), Width(width), Height(height), ColorDepth(colorDepth),
      BackBufferCount(backBufferCount), Hardware(hardware), DepthBuffer(depthBuffer),
      createDirect3D_(std::move(createDirect3D)) {
    // With Hardware false the first try already uses the reference device, so a failure tries the
    // reference device a second time.
    Ready = InitDevice(Hardware ? D3DDEVTYPE_HAL : D3DDEVTYPE_REF);
    if (!Ready) {
        talo::ShowMessage(kHardwareFailed, kAlarmCaption, talo::TPromptIcon::Warning);
        // The release between tries lets the retry start with no objects. InitDevice has already
        // emptied both on each of its failures, so this changes nothing there.
        ReleaseDevice();
        Ready = InitDevice(D3DDEVTYPE_REF);
        if (!Ready) {
            talo::ShowMessage(kSoftwareFailed, kAlarmCaption, talo::TPromptIcon::Warning);
            ReleaseDevice();
        }
    }
    if (Ready) {
        // With culling off, triangles of either winding are drawn. With lighting off, vertex
        // colours are used as given.
        Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        Device->SetRenderState(D3DRS_LIGHTING, 0);
    }
}

TkvDx8::~TkvDx8() {
    // The device goes before D3D, the object that created it.
    ReleaseDevice();
}

void TkvDx8::ReleaseDevice() {
    Device.reset();
    D3D.reset();
}

bool TkvDx8::InitDevice(D3DDEVTYPE type) {
    // Each try gets a fresh Direct3D object; with no creator the try fails at once.
    D3D = createDirect3D_ ? createDirect3D_(D3D_SDK_VERSION) : nullptr;
    if (!D3D) return false;
    PresentParams = D3DPRESENT_PARAMETERS{};
    PresentParams.Windowed = !FullScreen;
    PresentParams.hDeviceWindow = Window;
    // Negative sizes become 0. In windowed mode a size of 0 lets Direct3D take the window's client
    // size.
    PresentParams.BackBufferWidth = UINT(std::max(Width, 0));
    PresentParams.BackBufferHeight = UINT(std::max(Height, 0));
    if (DepthBuffer) {
        PresentParams.EnableAutoDepthStencil = 1;
        PresentParams.AutoDepthStencilFormat = D3DFMT_D16;
    }
    // Full screen needs an explicit format: 16 gives R5G6B5, 32 gives A8R8G8B8, and any other
    // depth fails the try. Windowed mode takes the desktop's current format instead.
    if (FullScreen) {
        if (ColorDepth == 16) {
            PresentParams.BackBufferFormat = D3DFMT_R5G6B5;
        } else if (ColorDepth == 32) {
            PresentParams.BackBufferFormat = D3DFMT_A8R8G8B8;
        } else {
            D3D.reset();
            return false;
        }
        PresentParams.BackBufferCount = UINT(std::max(BackBufferCount, 0));
    } else {
        D3DDISPLAYMODE mode;
        if (FAILED(D3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
            D3D.reset();
            return false;
        }
        PresentParams.BackBufferFormat = mode.Format;
    }
    // With discard, the back buffer's contents are undefined after Present, so each frame must be
    // drawn whole; BeginFrame clears it first.
    PresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    if (FAILED(D3D->CreateDevice(D3DADAPTER_DEFAULT, type, Window,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &PresentParams, &Device)) ||
        !Device) {
        Device.reset();
        D3D.reset();
        return false;
    }
    // Caps are zeroed first so that a failed read leaves no values from an earlier device.
    Caps = D3DCAPS8{};
    if (FAILED(Device->GetDeviceCaps(&Caps))) {
        ReleaseDevice();
        return false;
    }
    return true;
}

bool TkvDx8::ClearZBuffer() {
    // With only the Z flag set the colour argument is ignored; depth 1.0 is the far plane.
    return Device && SUCCEEDED(Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
}

bool TkvDx8::BeginFrame() {
    if (!Device ||
        FAILED(Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, ClearColor, 1.0f, 0)))
        return false;
    return BeginScene();
}

bool TkvDx8::BeginScene() {
    bool ok = Device && SUCCEEDED(Device->BeginScene());
    InScene = true;
    return ok;
}

bool TkvDx8::EndScene() {
    bool ok = Device && SUCCEEDED(Device->EndScene());
    InScene = false;
    return ok;
}

bool TkvDx8::Present() {
    return Device && SUCCEEDED(Device->Present(nullptr, nullptr, nullptr, nullptr));
}

bool TkvDx8::PresentRows(const uint8_t* rows, unsigned pitch) {
    return Device && SUCCEEDED(Device->PresentRows(rows, pitch));
}
