/*
 * Checks the preview that takes pictures from a caller through a hand-off of two counters and a
 * frame pointer. The caller fills the buffer and raises `produced`, and the preview raises
 * `consumed` once it has taken the picture. Each test first writes the making size and rate into
 * its own settings store. It then begins previews in numbered slots, and TearDown ends both slots
 * whatever the test did.
 */
#include "BufferPreview.h"

#include "MediaFixtures.h"
#include "Registry.h"
#include "ScopedRegistry.h"
#include "TempFolder.h"
#include "TestApp.h"
#include "TestWait.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace TaloHelp;

namespace {

// The editor's making size and rate in a settings store of the test's own.
class BufferPreviewTest : public ::testing::Test {
protected:
    // The scoped registry member is built before SetUp runs, so these writes land in the test's
    // own store. PreviewFormat reads them back as 64 x 48 at 50.
    void SetUp() override {
        talo::TRegistry store;
        ASSERT_TRUE(store.OpenKey("Software\\Quelvo\\Talo", true));
        store.WriteInteger("AviFrameWidth", 64);
        store.WriteInteger("AviFrameHeight", 48);
        store.WriteInteger("AviFrameRate", 50);
    }
    void TearDown() override {
        // Both slots are ended after every test, so the next test finds slot 1 free again.
        for (int32_t slot : {1, 2})
            BufferPreviewAt(slot)->End();
    }
    // Renders `frames` pictures of one colour each (B G R) as the caller of the hand-off does.
    bool Produce(int frames, const uint8_t bgr[3]) {
        // Each round first waits until the preview has taken the previous picture, so the buffer
        // is never refilled under it. For 10 frames, `produced` goes 0 to 10, and the closing wait
        // needs `consumed` >= 10.
        for (int k = 0; k < frames; ++k) {
            if (!WaitConsumed(produced)) return false;
            // 64 * 48 * 3 = 9216 bytes, so 3072 pixels each get the same three bytes.
            for (size_t i = 0; i < buffer.size(); i += 3)
                std::copy(bgr, bgr + 3, buffer.begin() + i);
            StoreCaller(&produced, produced + 1);
        }
        return WaitConsumed(produced);
    }
    // False when the count is not reached within the wait's limit, so a stuck preview fails the
    // test instead of hanging it.
    bool WaitConsumed(int32_t count) {
        return testwait::WaitUntil([&] { return LoadCaller(&consumed) >= count; });
    }
    // The preview keeps the addresses of these fields, and TearDown ends it before the fields are
    // destroyed.
    TFrameHandoff Handoff() { return {&produced, &consumed, &frame}; }

    testsupport::TTempFolder temp{"bufbrow"};
    std::string folder = temp.Prefix();
    testsupport::TScopedRegistry registry{folder + "registry.json"};
    int32_t produced = 0, consumed = 0;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(64 * 48 * 3);
    char* frame = reinterpret_cast<char*>(buffer.data());
};

TEST_F(BufferPreviewTest, TakesTheCallersPicturesAtTheMakingSizeAndRate) {
    const TPreviewFormat format = PreviewFormat();
    EXPECT_EQ(format.Width, 64);
    EXPECT_EQ(format.Height, 48);
    EXPECT_EQ(format.Rate, 50);

    // Slots are numbered from 1, and 0 means none is free.
    ASSERT_EQ(FreeBufferPreviewSlot(), 1);
    ASSERT_TRUE(BufferPreviewAt(1)->Begin(Handoff(), nullptr));
    const uint8_t grey[3] = {90, 90, 90};
    ASSERT_TRUE(Produce(10, grey));
    EXPECT_EQ(LoadCaller(&consumed), 10);
    BufferPreviewAt(1)->End();
    EXPECT_FALSE(BufferPreviewAt(1)->Running());
}

TEST_F(BufferPreviewTest, TwoSlotsAndAThirdRefused) {
    int32_t otherProduced = 0, otherConsumed = 0;
    ASSERT_TRUE(BufferPreviewAt(FreeBufferPreviewSlot())->Begin(Handoff(), nullptr));
    ASSERT_EQ(FreeBufferPreviewSlot(), 2);
    // The second preview has counters of its own but reads the same frame pointer.
    ASSERT_TRUE(BufferPreviewAt(2)->Begin({&otherProduced, &otherConsumed, &frame}, nullptr));
    EXPECT_EQ(FreeBufferPreviewSlot(), 0);
    BufferPreviewAt(1)->End();
    EXPECT_EQ(FreeBufferPreviewSlot(), 1);
}

TEST_F(BufferPreviewTest, ShowsThePicturesInTheCallersWindow) {
    // The program's one application: one of the test's own would leave the program without
    // any once it ends, and later tests' windows would get no events.
    testapp::EnsureApp();
    // 128 x 96 is twice the picture, so (64, 48) is the centre and (2, 93) lies near the
    // lower-left corner.
    QWidget window;
    window.resize(128, 96);
    window.show();
    ASSERT_TRUE(BufferPreviewAt(1)->Begin(Handoff(), &window));
    // Bytes are in B G R order, so {0, 0, 255} is red, compared as qRgb(255, 0, 0).
    const uint8_t red[3] = {0, 0, 255};
    ASSERT_TRUE(Produce(3, red));
    QImage shown;
    // Events are processed each round so the preview's paint reaches the window before it is
    // grabbed. The wait's answer is left unchecked, and the EXPECTs below report a failure.
    testwait::WaitUntil([&] {
        QApplication::processEvents();
        shown = window.grab().toImage();
        return shown.pixel(64, 48) == qRgb(255, 0, 0);
    });
    EXPECT_EQ(shown.pixel(64, 48), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(2, 93), qRgb(255, 0, 0)); // the picture fills the window
    if (::testing::Test::HasFailure()) shown.save("failed-ShowsThePicturesInTheCallersWindow.png");
    BufferPreviewAt(1)->End();
    // After End, the caller's window must hold no child widgets.
    EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty());
}

} // namespace
