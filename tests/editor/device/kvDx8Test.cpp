/*
 * Tests TkvDx8's device setup and frame calls, using a factory of recording Direct3D objects. The
 * hardware device is tried first. The reference device is tried only after the hardware one fails,
 * with one warning prompt. When both fail, two prompts are shown, and the holder is not ready and
 * refuses frame calls. The back-buffer format follows the display, or in full screen the colour
 * depth. The scene flag tracks the calls. One test runs the real backend and checks that Present
 * scales the frame into the window.
 */
#include "kvDx8.h"

#include "Prompt.h"
#include "kvRecordingDevice.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace talo;

namespace {

// Expected prompt texts, in the order shown: first when the hardware device fails, then when the
// software one fails.
const char* const kHardwareFailed = "初始化3D硬件环境失败\r\n现在试验用软件模拟3D功能";
const char* const kSoftwareFailed = "初始化软件模拟3D环境失败";

// Builds holders on recording Direct3D objects configured by the test; remembers the last.
struct TRecordingFactory {
    // Copied onto each new Direct3D object, so a test can withhold the hardware device, the
    // reference device or the display mode.
    bool hardware = true, reference = true, displayMode = true;
    // Device types requested across all objects, in order. device is the last one created, or null
    // after a failed request.
    std::vector<D3DDEVTYPE> requests;
    TkvRecordingDevice* device = nullptr;

    TkvDx8::TDirect3DCreator Creator() {
        return [this](UINT sdk) -> std::unique_ptr<IDirect3D8> {
            // TkvDx8 must ask for SDK version 120.
            EXPECT_EQ(sdk, 120u);
            auto d3d = std::make_unique<TRecorded>(this);
            d3d->HardwareAvailable = hardware;
            d3d->ReferenceAvailable = reference;
            d3d->DisplayModeAvailable = displayMode;
            return d3d;
        };
    }
    // Forwards what each Direct3D object saw to the factory, which outlives them.
    struct TRecorded : TkvRecordingDirect3D {
        explicit TRecorded(TRecordingFactory* owner) : owner(owner) {}
        HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD flags,
                             D3DPRESENT_PARAMETERS* params,
                             std::unique_ptr<IDirect3DDevice8>* device) override {
            owner->requests.push_back(type);
            HRESULT hr =
                TkvRecordingDirect3D::CreateDevice(adapter, type, window, flags, params, device);
            // LastDevice is taken only on success, so a failed attempt leaves device null rather
            // than pointing at an earlier device.
            owner->device = SUCCEEDED(hr) ? LastDevice : nullptr;
            return hr;
        }
        TRecordingFactory* owner;
    };
};

TEST(kvDx8, HardwareDeviceWithCullingAndLightingOff) {
    TScriptedPrompts prompts;
    TScopedPrompts installed(prompts);
    TRecordingFactory factory;
    TkvDx8 dx8(nullptr, false, 352, 288, 0, 0, true, true, factory.Creator());
    ASSERT_TRUE(dx8.Ready);
    EXPECT_TRUE(prompts.Requests().empty());
    // Once the hardware device succeeds, the reference device is never requested.
    EXPECT_EQ(factory.requests, std::vector<D3DDEVTYPE>{D3DDEVTYPE_HAL});
    // Without a colour set by the test, frames are cleared to opaque black.
    EXPECT_EQ(dx8.ClearColor, 0xFF000000u);
    EXPECT_EQ(dx8.Caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(dx8.PresentParams.BackBufferWidth, 352u);
    EXPECT_EQ(dx8.PresentParams.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(dx8.PresentParams.BackBufferFormat, D3DFMT_X8R8G8B8); // the display's format
    EXPECT_EQ(dx8.Device->State().RS(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    EXPECT_EQ(dx8.Device->State().RS(D3DRS_LIGHTING), 0u);
}

TEST(kvDx8, FallsBackToTheReferenceDeviceWithOneWarning) {
    TScriptedPrompts prompts;
    TScopedPrompts installed(prompts);
    TRecordingFactory factory;
    factory.hardware = false;
    TkvDx8 dx8(nullptr, false, 352, 288, 0, 0, true, true, factory.Creator());
    ASSERT_TRUE(dx8.Ready);
    // Hardware is requested first, and the reference device second only because the first failed.
    EXPECT_EQ(factory.requests, (std::vector<D3DDEVTYPE>{D3DDEVTYPE_HAL, D3DDEVTYPE_REF}));
    ASSERT_EQ(prompts.Requests().size(), 1u);
    EXPECT_EQ(prompts.Requests()[0].Text, kHardwareFailed);
    EXPECT_EQ(prompts.Requests()[0].Caption, "报警");
    EXPECT_EQ(prompts.Requests()[0].Icon, TPromptIcon::Warning);
    EXPECT_EQ(dx8.Caps.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(dx8.Device->State().RS(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
}

TEST(kvDx8, WithoutAnyDeviceTwoWarningsAndNotReady) {
    const struct {
        bool fullScreen;
        int depth;
        bool displayMode;
    } cases[] = {
        {false, 0, false}, // no display mode to read
        {true, 24, true},  // full screen wants 16 or 32 bits
    };
    for (const auto& c : cases) {
        TScriptedPrompts prompts;
        TScopedPrompts installed(prompts);
        TRecordingFactory factory;
        factory.displayMode = c.displayMode;
        TkvDx8 dx8(nullptr, c.fullScreen, 352, 288, c.depth, 1, true, true, factory.Creator());
        EXPECT_FALSE(dx8.Ready);
        EXPECT_FALSE(dx8.Device);
        EXPECT_FALSE(dx8.D3D);
        EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{kHardwareFailed, kSoftwareFailed}));
        // Without a device, the frame calls return false.
        EXPECT_FALSE(dx8.BeginFrame());
        EXPECT_FALSE(dx8.Present());
    }
    TScriptedPrompts prompts;
    TScopedPrompts installed(prompts);
    TRecordingFactory factory;
    // Refusing both device types directly also gives exactly two prompts.
    factory.hardware = factory.reference = false;
    TkvDx8 dx8(nullptr, false, 352, 288, 0, 0, true, true, factory.Creator());
    EXPECT_FALSE(dx8.Ready);
    EXPECT_EQ(prompts.Texts().size(), 2u);
}

TEST(kvDx8, FullScreenFormatFollowsTheColourDepth) {
    TRecordingFactory factory;
    TkvDx8 dx8(nullptr, true, 640, 480, 16, 2, true, false, factory.Creator());
    ASSERT_TRUE(dx8.Ready);
    // At 16 bits, full screen uses R5G6B5. The count 2 becomes BackBufferCount, and with the last
    // flag false no auto depth stencil is requested.
    EXPECT_EQ(dx8.PresentParams.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(dx8.PresentParams.BackBufferCount, 2u);
    EXPECT_FALSE(dx8.PresentParams.Windowed);
    EXPECT_FALSE(dx8.PresentParams.EnableAutoDepthStencil);
}

TEST(kvDx8, FrameCallsAndTheInSceneFlag) {
    TRecordingFactory factory;
    TkvDx8 dx8(nullptr, false, 64, 48, 0, 0, true, true, factory.Creator());
    ASSERT_TRUE(dx8.Ready);
    dx8.ClearColor = 0xFF102030;
    EXPECT_TRUE(dx8.BeginFrame());
    EXPECT_TRUE(dx8.InScene);
    EXPECT_TRUE(dx8.ClearZBuffer());
    EXPECT_TRUE(dx8.EndScene());
    EXPECT_FALSE(dx8.InScene);
    EXPECT_TRUE(dx8.Present());
    // BeginFrame clears target and z buffer (flags 3) with ClearColor, then begins the scene.
    // ClearZBuffer clears only z (flags 2) with a zero colour.
    EXPECT_EQ(factory.device->Events(),
              (std::vector<std::string>{"Clear 3 FF102030 1", "BeginScene", "Clear 2 00000000 1",
                                        "EndScene"}));

    // The flag follows the call even when the device refuses it.
    factory.device->Fail("BeginScene");
    EXPECT_FALSE(dx8.BeginScene());
    EXPECT_TRUE(dx8.InScene);
    EXPECT_FALSE(dx8.EndScene()); // never began
    EXPECT_FALSE(dx8.InScene);

    // A failed clear begins no scene.
    factory.device->Forget();
    // Forget drops the events recorded so far, so the check below sees only this frame.
    factory.device->Fail("Clear");
    EXPECT_FALSE(dx8.BeginFrame());
    EXPECT_EQ(factory.device->Events(), std::vector<std::string>{"Clear 3 FF102030 1"});
}

// A window stand-in of 8 × 6 pixels.
struct TFakeWindow : TkvPresentTarget {
    int ClientWidth() const override { return 8; }
    int ClientHeight() const override { return 6; }
    void ShowFrame(const QImage& frame) override { shown = frame; }
    QImage shown;
};

TEST(kvDx8, PresentShowsTheFrameScaledToTheWindow) {
    // The real backend, on whatever device this machine offers.
    TScriptedPrompts prompts;
    TScopedPrompts installed(prompts);
    TFakeWindow window;
    TkvDx8 dx8(&window, false, 32, 32, 0, 0, true, true);
    ASSERT_TRUE(dx8.Ready) << "no OpenGL device at all";
    dx8.ClearColor = 0xFF336699;
    ASSERT_TRUE(dx8.BeginFrame());
    ASSERT_TRUE(dx8.EndScene());
    ASSERT_TRUE(dx8.Present());
    // The 32 × 32 back buffer is shown at the window's 8 × 6 client size. The centre pixel carries
    // the clear colour, compared without its alpha.
    ASSERT_EQ(window.shown.size(), QSize(8, 6));
    EXPECT_EQ(window.shown.pixel(4, 3) & 0xFFFFFF, 0x336699u);
}

} // namespace
