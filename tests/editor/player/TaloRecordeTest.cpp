// The frame recorder against a recording device and a fake library thread that takes frames
// as the library's frame source does.
#include "TaloRecorde.h"

#include "HelpConventions.h"
#include "ScopedRegistry.h"
#include "TaloPublic.h"
#include "TempFolder.h"
#include "kvRecordingDevice.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using TaloHelp::LoadCaller;
using TaloHelp::StoreCaller;

namespace {

// The library's side of the hand-off on its own thread: takes each frame produced, remembers
// the colour of the middle pixel (a null frame pointer repeats the previous frame), then says
// so through the consumed counter. It stops taking frames after `takeLimit`.
struct TFakeLibrary {
    int32_t* produced = nullptr;
    int32_t* consumed = nullptr;
    char** frame = nullptr;
    int width = 0, height = 0;
    int takeLimit = 1 << 30;
    TaloBool beginResult = 1, endResult = 1;
    std::atomic<bool> stop{false};
    std::thread thread;
    std::mutex mutex;
    std::vector<uint32_t> middles; // 0xRRGGBB of each frame taken
    int repeats = 0;               // frames announced with a null frame pointer
    bool sawMinusOneAtEnd = false;

    void Run() {
        uint32_t taken = 0;
        while (!stop.load()) {
            const int32_t count = LoadCaller(produced);
            if (count == -1) return;
            if (taken < uint32_t(count) && int(taken) < takeLimit) {
                const auto* bits = reinterpret_cast<uint8_t*>(LoadCaller(frame));
                {
                    std::lock_guard lock(mutex);
                    if (bits) {
                        const uint8_t* pixel = bits + (size_t(height / 2) * width + width / 2) * 3;
                        middles.push_back(uint32_t(pixel[2]) << 16 | pixel[1] << 8 | pixel[0]);
                    } else {
                        ++repeats;
                        middles.push_back(middles.empty() ? 0 : middles.back());
                    }
                }
                ++taken;
                TaloHelp::StoreCallerUnlessAborted<int32_t>(consumed, int32_t(taken));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<uint32_t> Middles() {
        std::lock_guard lock(mutex);
        return middles;
    }
};
TFakeLibrary* fake = nullptr;

TaloBool FakeBegin(const char*, const char*, const char*, const char*, uint8_t, uint8_t, int32_t,
                   int32_t* produced, int32_t* consumed, char** frame, int64_t*, int64_t*, int32_t,
                   uint8_t, int32_t, int32_t width, int32_t height, int32_t) {
    fake->produced = produced;
    fake->consumed = consumed;
    fake->frame = frame;
    fake->width = width;
    fake->height = height;
    if (!fake->beginResult) {
        StoreCaller<int32_t>(consumed, -1);
        return 0;
    }
    fake->thread = std::thread([] { fake->Run(); });
    return 1;
}

TaloBool FakeEnd() {
    fake->sawMinusOneAtEnd = *fake->produced == -1 && *fake->consumed == -1;
    fake->stop.store(true);
    if (fake->thread.joinable()) fake->thread.join();
    return fake->endResult;
}

class Recorder : public ::testing::Test {
protected:
    void SetUp() override {
        TaloPublic::MakeWidth = 352;
        TaloPublic::MakeHeight = 288;
        TaloPublic::AviFrameRate = 25;
        TTaloRecorder::FrameWaitPasses = 50;
        fake = &library;
    }
    void TearDown() override {
        TTaloRecorder::FrameWaitPasses = 10000;
        if (library.thread.joinable()) FakeEnd();
        fake = nullptr;
    }
    std::unique_ptr<TkvDx8> Device(int width, int height) {
        return std::make_unique<TkvDx8>(nullptr, false, width, height, 0, 0, true, true,
                                        [](UINT) -> std::unique_ptr<IDirect3D8> {
                                            return std::make_unique<TkvRecordingDirect3D>();
                                        });
    }
    // Renders one frame of a solid colour and grabs it, as the player does.
    bool Frame(TkvDx8& dx8, TTaloRecorder& recorder, D3DCOLOR color) {
        dx8.ClearColor = color;
        dx8.BeginFrame();
        const bool grabbed = recorder.GrabFrame();
        dx8.EndScene();
        return grabbed;
    }

    testsupport::TTempFolder temp{"recorder"};
    testsupport::TScopedRegistry registry{temp / "registry.json"};
    TFakeLibrary library;
    TMakingCalls calls{FakeBegin, FakeEnd};
};

} // namespace

TEST_F(Recorder, FileNameChoosesTheKind) {
    TTaloRecorder recorder(nullptr, calls);
    const struct {
        const char* file;
        int32_t kind;
        const char *audio, *video;
    } cases[] = {
        {"/m/a.mpeg", 13, "/m/a.Mpa", "/m/a.Mpv"}, {"/m/b.MPG", 13, "/m/b.Mpa", "/m/b.Mpv"},
        {"/m/c.Mpeg", 13, "/m/c.Mpa", "/m/c.Mpv"}, {"/m/d.avi", 11, "/m/d.Mpa", "/m/d.Mpv"},
        {"/m/e.vob", 11, "/m/e.Mpa", "/m/e.Mpv"},
    };
    for (const auto& c : cases) {
        recorder.SetFileName(c.file);
        EXPECT_EQ(recorder.OutputFile, c.file);
        EXPECT_EQ(recorder.OutputKind, c.kind) << c.file;
        EXPECT_EQ(recorder.AudioStreamFile, c.audio);
        EXPECT_EQ(recorder.VideoStreamFile, c.video);
    }
}

TEST_F(Recorder, ErrorLinesAreHeldOnce) {
    TTaloRecorder recorder(nullptr, calls);
    recorder.AddError("a");
    recorder.AddError("b");
    recorder.AddError("a");
    EXPECT_EQ(recorder.ErrorText, "a\r\nb\r\n");
}

TEST_F(Recorder, BufferWidthRoundedUpToFour) {
    auto dx8 = Device(350, 240);
    TTaloRecorder recorder(dx8.get(), calls);
    EXPECT_TRUE(recorder.Ready);
    EXPECT_EQ(recorder.Width, 352);
    EXPECT_EQ(recorder.Height, 240);
    EXPECT_EQ(recorder.BufferSize, 352 * 240 * 3);
    EXPECT_EQ(TaloPublic::GopSize, 13) << "the encoder settings were written";
}

TEST_F(Recorder, HandsFramesToTheLibraryInOrder) {
    auto dx8 = Device(350, 240); // a width the buffer has to round up
    TTaloRecorder recorder(dx8.get(), calls);
    recorder.SetFileName("/m/movie.mpg");
    ASSERT_TRUE(recorder.Begin(0));
    EXPECT_EQ(library.width, 352);
    const uint32_t colors[] = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
    for (uint32_t color : colors)
        ASSERT_TRUE(Frame(*dx8, recorder, 0xFF000000 | color)) << recorder.ErrorText;
    EXPECT_TRUE(recorder.End());
    EXPECT_FALSE(recorder.MakingOpen);
    EXPECT_TRUE(library.sawMinusOneAtEnd);
    // The last frame was taken before the run ended.
    EXPECT_EQ(library.Middles(), std::vector<uint32_t>(std::begin(colors), std::end(colors)));
    EXPECT_EQ(recorder.ErrorText, "");
}

// A frame that cannot differ from the last one is counted again: the library takes the buffer
// as it was, without the device being read.
TEST_F(Recorder, RepeatedFramesHandTheBufferAgain) {
    auto dx8 = Device(352, 288);
    TTaloRecorder recorder(dx8.get(), calls);
    ASSERT_TRUE(recorder.Begin(0));
    ASSERT_TRUE(Frame(*dx8, recorder, 0xFF405060));
    dx8->ClearColor = 0xFF708090; // drawn, but not handed: the repeat does not read it
    dx8->BeginFrame();
    ASSERT_TRUE(recorder.RepeatFrame());
    ASSERT_TRUE(recorder.RepeatFrame());
    dx8->EndScene();
    ASSERT_TRUE(Frame(*dx8, recorder, 0xFFA0B0C0));
    EXPECT_TRUE(recorder.End());
    EXPECT_EQ(library.Middles(), (std::vector<uint32_t>{0x405060, 0x405060, 0x405060, 0xA0B0C0}));
    EXPECT_EQ(library.repeats, 2) << "the library is told that a frame repeats";
}

// The next frame is read back while the library may still take the last one: it goes into the
// other buffer, and the frame not yet taken stays as it was.
TEST_F(Recorder, NextFrameLeavesTheFrameNotYetTakenAlone) {
    library.takeLimit = 1;
    auto dx8 = Device(352, 288);
    TTaloRecorder recorder(dx8.get(), calls);
    ASSERT_TRUE(recorder.Begin(0));
    ASSERT_TRUE(Frame(*dx8, recorder, 0xFF102030));
    ASSERT_TRUE(Frame(*dx8, recorder, 0xFF405060)); // counted, never taken
    EXPECT_FALSE(Frame(*dx8, recorder, 0xFF708090));
    const auto* waiting = reinterpret_cast<const uint8_t*>(recorder.FrameBits);
    ASSERT_NE(waiting, nullptr);
    const uint8_t* middle = waiting + (size_t(144) * 352 + 176) * 3;
    EXPECT_EQ(uint32_t(middle[2]) << 16 | middle[1] << 8 | middle[0], 0x405060u);
}

TEST_F(Recorder, LibraryThatStopsTakingFramesTimesOut) {
    library.takeLimit = 4;
    auto dx8 = Device(352, 288);
    TTaloRecorder recorder(dx8.get(), calls);
    ASSERT_TRUE(recorder.Begin(0));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Frame(*dx8, recorder, 0xFF000000));
    EXPECT_FALSE(Frame(*dx8, recorder, 0xFF000000));
    EXPECT_EQ(recorder.ErrorText, "等待超时0003 \r\nOldFrame = 4\r\nNewFrame = 5\r\n");
}

TEST_F(Recorder, RunEndedByTheLibrary) {
    auto dx8 = Device(352, 288);
    TTaloRecorder recorder(dx8.get(), calls);
    library.takeLimit = 1;
    ASSERT_TRUE(recorder.Begin(0));
    ASSERT_TRUE(Frame(*dx8, recorder, 0xFF000000));
    ASSERT_TRUE(Frame(*dx8, recorder, 0xFF000000));
    // While the recorder waits for the second frame to be taken, the library gives up.
    recorder.PumpMessages = [&] { StoreCaller<int32_t>(&recorder.ConsumedCount, -1); };
    EXPECT_FALSE(Frame(*dx8, recorder, 0xFF000000));
    EXPECT_EQ(recorder.ErrorText, "意外停止0002\r\n");
    EXPECT_FALSE(Frame(*dx8, recorder, 0xFF000000));
    EXPECT_EQ(recorder.ErrorText, "意外停止0002\r\n意外停止0001\r\n");
}

TEST_F(Recorder, FailuresOfDeviceAndLibrary) {
    TTaloRecorder noDevice(nullptr, calls);
    EXPECT_FALSE(noDevice.GrabFrame());
    EXPECT_EQ(noDevice.ErrorText, "DirectX8为空\r\n");

    auto dx8 = Device(352, 288);
    {
        TTaloRecorder recorder(dx8.get(), calls);
        ASSERT_TRUE(recorder.Begin(0));
        static_cast<TkvRecordingDevice*>(dx8->Device.get())->Fail("ReadFrame");
        EXPECT_FALSE(Frame(*dx8, recorder, 0xFF000000));
        EXPECT_EQ(recorder.ErrorText, "拷贝靶子失败0005\r\n");
        // A movie the library could not finish is not a success.
        library.endResult = 0;
        EXPECT_FALSE(recorder.End());
        EXPECT_NE(recorder.ErrorText.find("写入电影文件失败0006"), std::string::npos);
    }
    // A run the library refused reports no write failure of its own.
    library.beginResult = 0;
    TTaloRecorder refused(dx8.get(), calls);
    EXPECT_FALSE(refused.Begin(0));
    EXPECT_TRUE(refused.MakingOpen);
    EXPECT_EQ(refused.ConsumedCount, -1);
    EXPECT_TRUE(refused.End());
    EXPECT_EQ(refused.ErrorText, "");
}

TEST(CopySurfaceToFrame, InteriorRowsAndChangingBorder) {
    const int w = 8, h = 6;
    // Surface pixel (x, y from the top) = (blue x, green y, red 7), stored bottom row first.
    std::vector<uint8_t> surface(w * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &surface[((h - 1 - y) * w + x) * 3];
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 7;
        }
    TaloPublic::RandSeed = 1234;
    const int r1 = TaloPublic::Random(255), r2 = TaloPublic::Random(255),
              r3 = TaloPublic::Random(255);
    TaloPublic::RandSeed = 1234;
    std::vector<uint8_t> buffer(w * h * 3, 0xEE);
    TaloPublic::CopySurfaceToFrame(surface.data(), w, h, buffer.data(), w, h);
    auto at = [&](int x, int y) { // y from the top
        const uint8_t* p = &buffer[((h - 1 - y) * w + x) * 3];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(3, h - 1), (std::vector<int>{r1, r3, r2})) << "bottom row";
    for (int y = 1; y <= h - 2; ++y) {
        const int shade = (r1 + (h - 1 - y)) % 256; // counts up from the bottom
        EXPECT_EQ(at(0, y), (std::vector<int>{shade, r3, r2})) << y;
        EXPECT_EQ(at(w - 1, y), (std::vector<int>{shade, r3, r2})) << y;
        for (int x = 1; x <= w - 2; ++x)
            EXPECT_EQ(at(x, y), (std::vector<int>{x, y, 7})) << x << "," << y;
    }
    EXPECT_EQ(at(3, 0), (std::vector<int>{(r1 + h - 2) % 256, r3, r2})) << "top row";
}

TEST(CopySurfaceToFrame, NarrowerSurfaceStillGivesThePicture) {
    const int surfaceWidth = 6, w = 8, h = 4;
    std::vector<uint8_t> surface(surfaceWidth * h * 3, 200);
    std::vector<uint8_t> buffer(w * h * 3, 0);
    TaloPublic::CopySurfaceToFrame(surface.data(), surfaceWidth, h, buffer.data(), w, h);
    for (int row = 1; row <= h - 2; ++row) {
        const uint8_t* line = &buffer[row * w * 3];
        for (int x = 1; x <= surfaceWidth - 2; ++x)
            EXPECT_EQ(line[3 * x + 1], 200) << x << "," << row;
        // Beyond the picture: the border colour, the same as the row's first pixel.
        for (int x = surfaceWidth - 1; x < w; ++x)
            EXPECT_EQ(line[3 * x], line[0]) << x << "," << row;
    }
}

TEST_F(Recorder, MakesAMovieThroughTheLibrary) {
    const auto movie = temp.Path() / "movie.mpg";
    auto dx8 = Device(352, 288);
    {
        TTaloRecorder recorder(dx8.get()); // the real library
        recorder.SetFileName(movie.string());
        ASSERT_TRUE(recorder.Begin(0));
        // The music source must not wait for music that never comes.
        StoreCaller<int64_t>(&recorder.StopLimit, int64_t{30} * 10000000);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(Frame(*dx8, recorder, 0xFF204060)) << recorder.ErrorText;
        EXPECT_TRUE(recorder.End()) << recorder.ErrorText;
    }
    EXPECT_GT(std::filesystem::file_size(movie), 0u);
}
