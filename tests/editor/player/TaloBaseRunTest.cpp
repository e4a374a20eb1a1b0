#include "TaloBaseRun.h"
#include "TaloRunAnimate.h"

#include "BmpFile.h"
#include "Clock.h"
#include "FakeProgram.h"
#include "RecordingDx8.h"
#include "RunSettings.h"
#include "TaloBaseInterfaceAnimate.h"
#include "TaloBaseInterfaceMusic.h"
#include "TaloBaseInterfacePhoto.h"
#include "TaloMixer.h"
#include "TestApp.h"
#include "TransitionPictures.h"

#include <fstream>
#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

using namespace transitionpictures;

// A recorder that notes what the player asks of it.
struct TRecorderLog {
    int begins = 0, ends = 0, grabs = 0;
    std::vector<int64_t> stopLimits;
    std::vector<int> grabPositions;
    std::vector<int> repeatPositions; // frames handed again, also among the grabs
    std::string fileName;
    bool beginFails = false, grabFails = false, endFails = false;
    std::string errors; // lines added by the player
    // The rate the recorder makes the movie at; none: that of the frame rate setting.
    std::optional<TaloHelp::TFrameRate> rate;
};

class TFakeRecorder : public ITaloMakingRecorder {
public:
    TFakeRecorder(TRecorderLog& log, const TTaloDemoer* player) : log_(log), player_(player) {}
    std::string FileName() const override { return log_.fileName; }
    void SetFileName(const std::string& file) override { log_.fileName = file; }
    bool Begin(int32_t) override {
        ++log_.begins;
        return !log_.beginFails;
    }
    bool End() override {
        ++log_.ends;
        return !log_.endFails;
    }
    bool GrabFrame() override {
        ++log_.grabs;
        if (player_) log_.grabPositions.push_back(player_->Position());
        return !log_.grabFails;
    }
    bool RepeatFrame() override {
        if (player_) log_.repeatPositions.push_back(player_->Position());
        return GrabFrame();
    }
    void SetStopLimit(int64_t limit) override { log_.stopLimits.push_back(limit); }
    std::string ErrorText() const override {
        return (log_.beginFails || log_.grabFails || log_.endFails ? "写文件失败\r\n" : "") +
               log_.errors;
    }
    void AddError(const std::string& text) override { log_.errors += text + "\r\n"; }
    TaloHelp::TFrameRate FrameRate() const override {
        return log_.rate ? *log_.rate : ITaloMakingRecorder::FrameRate();
    }
    const uint8_t* GrabbedRows(unsigned* pitch) const override {
        if (!grabbed) return nullptr;
        *pitch = grabbedPitch;
        return grabbed->data();
    }

    const std::vector<uint8_t>* grabbed = nullptr; // what a grab read back, if anything
    unsigned grabbedPitch = 0;

private:
    TRecorderLog& log_;
    const TTaloDemoer* player_;
};

struct TPlayerFixture {
    TPlayerFixture() : frame(352, 288), dx8(MakeRecordingDx8()) {
        player = std::make_unique<TTaloDemoer>(dx8.get(), &program, [this](TkvDx8*) {
            ++recordersMade;
            return std::make_unique<TFakeRecorder>(log, player.get());
        });
        player->SetOutputFile(folder / "movie.mpg");
    }
    std::string Picture(const std::string& name, TPicture which = picFirst) {
        return WriteBmp(folder, name, MarkedPicture(which, 64, 48));
    }
    // The vertex formats drawn by the preview tick at play time `ms`, in order.
    std::vector<DWORD> DrawsOfFrame(int ms) {
        clock.Advance(uint32_t(ms - player->Position()));
        Recorder(*dx8).Forget();
        player->Tick();
        std::vector<DWORD> formats;
        for (const auto& draw : Recorder(*dx8).Draws())
            formats.push_back(draw.State.FVF);
        return formats;
    }
    talo::TManualClock clock;
    talo::TScopedClock scopedClock{clock};
    TRunSettings settings;
    TFrameSize frame;
    testpictures::TTempFolder folder;
    std::unique_ptr<TkvDx8> dx8;
    TFakeProgram program;
    TRecorderLog log;
    int recordersMade = 0;
    std::unique_ptr<TTaloDemoer> player;
};

TEST(TTaloDemoer, StartPosition) {
    const struct {
        int cursor, rangeStart, rangeEnd;
        bool making, starts;
        int position;
    } cases[] = {
        {5000, 0, 10000, false, true, 5000},     // from the cursor
        {10000, 2000, 10000, false, true, 2000}, // cursor at the end: from the range start
        {12000, 2000, 10000, false, true, 2000}, // cursor past the end
        {500, 2000, 10000, false, true, 2000},   // before the range: its start
        {5000, 2000, 10000, true, true, 2000},   // making: from the range start
        {6000, 5000, 5000, false, false, 0},     // nothing to play
        {0, 5000, 5000, true, false, 0},         // an empty range makes no movie
    };
    for (const auto& c : cases) {
        TPlayerFixture f;
        f.program.Cursor = c.cursor;
        f.program.RangeStart = c.rangeStart;
        f.program.RangeEnd = c.rangeEnd;
        f.player->SetMaking(c.making);
        EXPECT_EQ(f.player->Start(), c.starts) << c.cursor << " " << c.making;
        EXPECT_EQ(f.player->Running(), c.starts);
        if (c.starts) {
            EXPECT_EQ(f.player->Position(), c.position) << c.cursor;
        }
        EXPECT_EQ(TaloPublic::MakingNow, c.making && c.starts);
    }
}

TEST(TTaloDemoer, FailedMakingStartsLeaveNoMakingBehind) {
    TPlayerFixture f;
    f.player->SetMaking(true);
    const std::string regular = f.folder / "a file";
    std::ofstream(regular) << "not a folder";
    std::filesystem::create_directories(f.folder / "a folder.mpg");
    // A movie file that cannot be created is said so, naming it, before the library is asked.
    const struct {
        std::string file, result;
    } cases[] = {
        {"", ""},
        {f.folder / "missing/movie.mpg", "不能创建文件：" + f.folder / "missing/movie.mpg"},
        {regular + "/movie.avi", "不能创建文件：" + regular + "/movie.avi"},
        {f.folder / (std::string(252, 'n') + ".avi"),
         "不能创建文件：" + f.folder / (std::string(252, 'n') + ".avi")},
        {f.folder / "a folder.mpg", "不能创建文件：" + f.folder / "a folder.mpg"},
        {f.folder / "", "不能创建文件：" + f.folder / ""},
    };
    for (const auto& c : cases) {
        f.player->SetOutputFile(c.file);
        EXPECT_FALSE(f.player->Start()) << c.file;
        EXPECT_EQ(f.player->TakeResultText(), c.result);
        EXPECT_FALSE(TaloPublic::MakingNow);
    }
    EXPECT_EQ(f.recordersMade, 0);
    // A start the library refuses names the movie that was not made.
    f.player->SetOutputFile(f.folder / "movie.mpg");
    f.log.beginFails = true;
    EXPECT_FALSE(f.player->Start());
    EXPECT_EQ(f.player->TakeResultText(), "写文件失败\r\n" + f.folder / "movie.mpg" + "制作失败");
    EXPECT_FALSE(TaloPublic::MakingNow);
    f.log.beginFails = false;
    EXPECT_TRUE(f.player->Start()); // the recorder of the failed start is used again
    EXPECT_EQ(f.recordersMade, 1);
    EXPECT_EQ(f.log.fileName, f.folder / "movie.mpg");
}

TEST(TTaloDemoer, SeekStartsAtTheItemRunningAcrossThePosition) {
    TPlayerFixture f;
    f.program.Add<TTaloIAnimate>(0, 1000);
    f.program.Add<TTaloIAnimate>(500, 3000);
    f.program.Add<TTaloIAnimate>(2000, 1000);
    const struct {
        int position, index, start;
    } cases[] = {{0, 0, 0}, {700, 0, 0}, {1000, 1, 500}, {2500, 1, 500}, {3600, 0, -1}};
    for (const auto& c : cases) {
        f.player->Seek(c.position);
        EXPECT_EQ(f.player->NextIndex, c.index) << c.position;
        EXPECT_EQ(f.player->NextStart, c.start) << c.position;
    }
}

TEST(TTaloDemoer, NothingStartsAfterTheLastItem) {
    TPlayerFixture f;
    f.program.Add<TTaloIAnimate>(0, 1000);
    f.program.Add<TTaloIAnimate>(1000, 1000);
    f.program.Cursor = 5000;
    ASSERT_TRUE(f.player->Start());
    for (int i = 0; i < 5; ++i) {
        f.clock.Advance(40);
        f.player->Tick();
    }
    EXPECT_TRUE(f.player->ActiveList.empty());
    EXPECT_EQ(f.player->NextStart, -1);
}

TEST(TTaloDemoer, OneItemStartsATick) {
    TPlayerFixture f;
    const std::string a = f.Picture("a.bmp"), b = f.Picture("b.bmp", picSecond);
    f.program.AddPicture(0, 3000, a);
    f.program.AddPicture(0, 3000, b);
    f.program.Add<TTaloIMusic>(0, 3000);
    ASSERT_TRUE(f.player->Start());
    for (size_t expected : {1u, 2u, 2u}) {
        f.clock.Advance(10);
        ASSERT_TRUE(f.player->Tick());
        EXPECT_EQ(f.player->ActiveList.size(), expected);
    }
}

// A run object that notes when it draws.
class TLoggingRun : public TTaloRunBaseAnimate {
public:
    TLoggingRun(std::vector<std::string>& log, const std::string& name, int start, int duration,
                int layer)
        : TTaloRunBaseAnimate(nullptr, start, duration, layer), log_(log), name_(name) {}
    void Run(int32_t) override { log_.push_back(name_); }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

TEST(TTaloDemoer, LayersAndDrawOrder) {
    TPlayerFixture f;
    std::vector<std::string> drawn;
    auto add = [&](const char* name, int layer, int end) {
        f.player->AddActive(std::make_unique<TLoggingRun>(drawn, name, 0, end, layer));
    };
    f.player->Seek(5000); // play time of the frame drawn below
    add("deco1", 3, 20000);
    add("photo", 1, 20000);
    add("deco2", 3, 20000);
    add("ripple", 4, 20000);
    add("exchange", 2, 20000);
    add("ended", 3, 5000);
    std::vector<int> layers;
    for (const auto& object : f.player->ActiveList)
        layers.push_back(object->Layer);
    EXPECT_EQ(layers, (std::vector<int>{4, 3, 3, 3, 2, 1}));
    ASSERT_TRUE(f.dx8->BeginScene());
    Recorder(*f.dx8).Forget();
    f.player->Draw();
    // Low layers first; in a layer the newest first; the object at its end is not drawn.
    EXPECT_EQ(drawn, (std::vector<std::string>{"photo", "exchange", "deco2", "deco1", "ripple"}));
    EXPECT_EQ(f.player->ActiveList.size(), 5u);
    // The depth buffer is cleared after every object.
    int depthClears = 0;
    for (const std::string& event : Recorder(*f.dx8).Events())
        depthClears += event.rfind("Clear 2 ", 0) == 0;
    EXPECT_EQ(depthClears, 5);
}

TEST(TTaloDemoer, MakingClockFollowsTheFrameRate) {
    const struct {
        int rate;
        std::optional<TaloHelp::TFrameRate> recorderRate;
        std::vector<int> positions;
    } cases[] = {
        {25, {}, {0, 40, 80, 120, 160}},
        {30, {}, {0, 33, 66, 100, 133, 166, 200}},
        {24, {}, {0, 41, 83, 125}},
        // The NTSC rates: 30000/1001 and 24000/1001 frames a second.
        {29, {}, {0, 33, 66, 100, 133, 166, 200, 233}},
        {23, {}, {0, 41, 83, 125, 166, 208}},
        // The recorder makes the movie at another rate than the setting's: its rate holds.
        {30, TaloHelp::TFrameRate{30000, 1001}, {0, 33, 66, 100, 133, 166, 200, 233}},
    };
    for (const auto& c : cases) {
        TPlayerFixture f;
        TaloPublic::AviFrameRate = c.rate;
        f.log.rate = c.recorderRate;
        f.player->SetMaking(true);
        ASSERT_TRUE(f.player->Start());
        for (size_t i = 0; i < c.positions.size(); ++i)
            ASSERT_TRUE(f.player->Tick());
        EXPECT_EQ(f.log.grabPositions, c.positions) << c.rate;
    }
    using TaloHelp::ExactFrameRate;
    // An hour at 30 frames a second keeps its time: frame 108000 is at 3600 s.
    EXPECT_EQ(TTaloDemoer::MakingTime(0, 108000, ExactFrameRate(30)), 3600000);
    EXPECT_EQ(TTaloDemoer::MakingTime(2000, 90000, ExactFrameRate(25)), 3602000);
    // Ten minutes of NTSC frames last 600.6 s, as the library stamps them.
    EXPECT_EQ(TTaloDemoer::MakingTime(0, 18000, ExactFrameRate(29)), 600600);
    EXPECT_EQ(TTaloDemoer::MakingTime(0, 14400, ExactFrameRate(23)), 600600);
}

// An NTSC disc movie is made at 30000/1001 while the setting says 30: the clock keeps to the
// library's stamps all the way. A clock of 30 agrees up to frame 10 and runs ahead from frame 11,
// by 10 ms at 10 s.
TEST(TTaloDemoer, MakingClockKeepsToAnNtscMovieOfThirty) {
    TPlayerFixture f;
    f.program.RangeEnd = 20000;
    TaloPublic::AviFrameRate = 30;
    f.log.rate = TaloHelp::TFrameRate{30000, 1001};
    f.player->SetMaking(true);
    ASSERT_TRUE(f.player->Start());
    for (int i = 0; i <= 300; ++i)
        ASSERT_TRUE(f.player->Tick()) << i;
    ASSERT_EQ(f.log.grabPositions.size(), 301u);
    const struct {
        int frame, ms;
    } stamps[] = {{10, 333}, {11, 367}, {12, 400}, {299, 9976}, {300, 10010}};
    for (const auto& s : stamps)
        EXPECT_EQ(f.log.grabPositions[size_t(s.frame)], s.ms) << "frame " << s.frame;
    for (size_t n = 0; n < f.log.grabPositions.size(); ++n)
        ASSERT_EQ(f.log.grabPositions[n], TaloHelp::FrameStartMs(int64_t(n), {30000, 1001}))
            << "frame " << n;
}

// While making, a frame of pictures at rest equals the one before and is handed again instead
// of drawn; the first frame, a start, an end and every frame of a transition are drawn.
TEST(TTaloDemoer, UnchangedFramesOfAMovieAreHandedAgain) {
    auto steps = [](int from, int to) {
        std::vector<int> positions;
        for (int t = from; t <= to; t += 40)
            positions.push_back(t);
        return positions;
    };
    std::vector<int> repeated = steps(40, 360); // picture a at rest
    for (int t : steps(640, 960))               // picture b at rest
        repeated.push_back(t);
    for (int t : steps(1040, 1160)) // nothing left: the empty frame
        repeated.push_back(t);
    for (bool repeating : {true, false}) {
        TPlayerFixture f;
        f.program.RangeEnd = 1200;
        f.program.AddPicture(0, 400, f.Picture("a.bmp"));
        f.program.AddAlpha(400, 200);
        f.program.AddPicture(600, 400, f.Picture("b.bmp", picSecond));
        f.player->RepeatUnchangedFrames = repeating;
        f.player->SetMaking(true);
        ASSERT_TRUE(f.player->Start());
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(f.player->Tick());
        EXPECT_EQ(f.log.grabs, 30);
        EXPECT_EQ(f.log.repeatPositions, repeating ? repeated : std::vector<int>{});
        EXPECT_EQ(f.player->RepeatedFrames, repeating ? int(repeated.size()) : 0);
    }
}

// While making, frames come faster than anyone watches: the preview and the play cursor follow
// at most every 40 ms of wall-clock time. In preview every frame is shown.
TEST(TTaloDemoer, MakingShowsThePreviewAtMostEvery40Ms) {
    struct TCountingWindow : TkvPresentTarget {
        int ClientWidth() const override { return 8; }
        int ClientHeight() const override { return 6; }
        void ShowFrame(const QImage&) override { ++shown; }
        int shown = 0;
    };
    for (bool making : {true, false}) {
        TPlayerFixture f;
        TCountingWindow window;
        TkvDx8 dx8(&window, false, 352, 288, 0, 0, true, true,
                   [](UINT) { return std::make_unique<TkvRecordingDirect3D>(); });
        f.program.RangeEnd = 10000;
        TTaloDemoer player(&dx8, &f.program, [&](TkvDx8*) {
            return std::make_unique<TFakeRecorder>(f.log, nullptr);
        });
        player.SetOutputFile(f.folder / "movie.mpg");
        player.RepeatUnchangedFrames = false;
        player.SetMaking(making);
        ASSERT_TRUE(player.Start());
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(player.Tick());
        EXPECT_EQ(window.shown, making ? 1 : 5);
        EXPECT_EQ(f.program.Cursor, 0);
        f.clock.Advance(40);
        ASSERT_TRUE(player.Tick());
        EXPECT_EQ(window.shown, making ? 2 : 6);
        EXPECT_EQ(f.program.Cursor, making ? 200 : 40);
        f.clock.Advance(39);
        ASSERT_TRUE(player.Tick());
        EXPECT_EQ(window.shown, making ? 2 : 7);
        EXPECT_EQ(f.program.Cursor, making ? 200 : 79);
    }
}

// While making, the preview shows the frame the recorder read back: the device is read once a
// frame, by the recorder.
TEST(TTaloDemoer, MakingPreviewShowsTheFrameTheRecorderReadBack) {
    struct TWindow : TkvPresentTarget {
        int ClientWidth() const override { return 8; }
        int ClientHeight() const override { return 6; }
        void ShowFrame(const QImage& frame) override {
            ++shown;
            middle = frame.pixel(4, 3) & 0xFFFFFF;
        }
        int shown = 0;
        QRgb middle = 0;
    };
    TPlayerFixture f;
    TWindow window;
    TkvDx8 dx8(&window, false, 352, 288, 0, 0, true, true,
               [](UINT) { return std::make_unique<TkvRecordingDirect3D>(); });
    Recorder(dx8).Fail("ReadFrame");
    f.program.RangeEnd = 10000;
    std::vector<uint8_t> grabbed(size_t(352) * 288 * 3);
    for (size_t i = 0; i < grabbed.size(); i += 3) // B G R
        grabbed[i] = 0x60, grabbed[i + 1] = 0x50, grabbed[i + 2] = 0x40;
    TTaloDemoer player(&dx8, &f.program, [&](TkvDx8*) {
        auto recorder = std::make_unique<TFakeRecorder>(f.log, nullptr);
        recorder->grabbed = &grabbed;
        recorder->grabbedPitch = 352 * 3;
        return recorder;
    });
    player.SetOutputFile(f.folder / "movie.mpg");
    player.SetMaking(true);
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.Tick());
    EXPECT_TRUE(player.Running()) << player.TakeResultText();
    EXPECT_EQ(window.shown, 1);
    EXPECT_EQ(window.middle, 0x405060u);
}

TEST(TTaloDemoer, PreviewFollowsTheWallClock) {
    TPlayerFixture f;
    f.program.Cursor = 1500;
    ASSERT_TRUE(f.player->Start());
    f.clock.Advance(250);
    ASSERT_TRUE(f.player->Tick());
    EXPECT_EQ(f.player->Position(), 1750);
    EXPECT_EQ(f.program.Cursor, 1750);
    f.clock.Advance(9000);
    ASSERT_TRUE(f.player->Tick());
    EXPECT_FALSE(f.player->Running()); // past the range end: finished at once
    EXPECT_EQ(f.player->TakeResultText(), "");
}

TEST(TTaloDemoer, MovieEndsOnAWholeGroupOfPictures) {
    const struct {
        int16_t gop;
        int stopAfter, lastFrame; // the stop is requested after frame stopAfter was made
    } cases[] = {{13, 20, 26}, {16, 20, 32}, {25, 20, 25}, {13, 26, 39}, {0, 20, 21}};
    for (const auto& c : cases) {
        TPlayerFixture f;
        TaloPublic::GopSize = c.gop;
        f.player->SetMaking(true);
        ASSERT_TRUE(f.player->Start());
        int frames = 0;
        while (f.player->Running() && frames < 100) {
            ASSERT_TRUE(f.player->Tick());
            ++frames;
            if (frames == c.stopAfter) f.player->RequestStop();
        }
        EXPECT_EQ(frames, c.lastFrame) << "GOP " << c.gop;
        EXPECT_EQ(f.log.grabs, c.lastFrame);
        EXPECT_EQ(f.log.ends, 2); // before the begin, and at the finish
        EXPECT_FALSE(TaloPublic::MakingNow);
    }
}

// A movie stopped by the user stays as far as it was made (to its whole group of pictures), and
// its message says so and how much of the program it holds; one whose file could not be closed
// says that instead.
TEST(TTaloDemoer, AStoppedMovieSaysHowMuchOfTheProgramItHolds) {
    const struct {
        int16_t gop;
        std::optional<TaloHelp::TFrameRate> rate; // none: the setting's 25
        int rangeStart, rangeEnd, stopAfter;
        bool endFails;
        std::string holds; // "": the recorder's error text
    } cases[] = {
        {13, {}, 0, 60000, 580, false, "23.4 秒（节目共 60.0 秒）"}, // 585 frames
        {0, TaloHelp::TFrameRate{30000, 1001}, 10000, 70000, 100, false,
         "3.3 秒（节目共 60.0 秒）"}, // 100 frames of 33.37 ms, from the range start
        {0, {}, 0, 60000, 1, false, "0.0 秒（节目共 60.0 秒）"},
        {13, {}, 0, 60000, 580, true, ""},
    };
    for (const auto& c : cases) {
        TPlayerFixture f;
        TaloPublic::GopSize = c.gop;
        f.log.rate = c.rate;
        f.log.endFails = c.endFails;
        f.program.RangeStart = c.rangeStart;
        f.program.RangeEnd = c.rangeEnd;
        f.player->SetMaking(true);
        ASSERT_TRUE(f.player->Start());
        for (int frames = 0; f.player->Running() && frames < 1000; ++frames) {
            f.player->Tick();
            if (frames + 1 == c.stopAfter) f.player->RequestStop();
        }
        ASSERT_FALSE(f.player->Running());
        const std::string movie = f.folder / "movie.mpg";
        EXPECT_EQ(f.player->TakeResultText(), c.holds.empty()
                                                  ? "写文件失败\r\n"
                                                  : std::string(TaloRunText::MovieStopped) + movie +
                                                        "\r\n电影只含节目的前 " + c.holds)
            << c.stopAfter;
        EXPECT_FALSE(f.player->MovieMade());
        EXPECT_EQ(f.log.ends, 2);
    }
}

TEST(TTaloDemoer, StopLimitsIn64Bits) {
    EXPECT_EQ(TTaloDemoer::StopLimit(-1, 0, 250000), int64_t(270000) * 10000);
    EXPECT_EQ(TTaloDemoer::StopLimit(245000, 0, 300000), int64_t(2450000000));
    EXPECT_EQ(TTaloDemoer::StopLimit(6000, 2000, 10000), 40000000);

    TPlayerFixture f;
    f.program.RangeEnd = 250000; // over four minutes
    f.program.Add<TTaloIAnimate>(0, 100000);
    f.program.Add<TTaloIAnimate>(240000, 10000);
    f.player->SetMaking(true);
    ASSERT_TRUE(f.player->Start());
    ASSERT_TRUE(f.player->Tick()); // starts the first item
    f.player->Seek(240000);        // jump to the last one
    f.player->StartNextItem();
    EXPECT_EQ(f.log.stopLimits, (std::vector<int64_t>{0, 2400000000, int64_t(270000) * 10000}));
}

TEST(TTaloDemoer, ResultTexts) {
    { // the end of the range in making
        TPlayerFixture f;
        f.program.RangeEnd = 100;
        f.player->SetMaking(true);
        ASSERT_TRUE(f.player->Start());
        for (int i = 0; i < 10 && f.player->Running(); ++i)
            f.player->Tick();
        EXPECT_FALSE(f.player->Running());
        EXPECT_EQ(f.player->TakeResultText(),
                  std::string(TaloRunText::MovieMade) + (f.folder / "movie.mpg"));
        EXPECT_EQ(f.player->TakeResultText(), ""); // taken once
        EXPECT_TRUE(f.player->MovieMade());
        // A start that fails forgets the last movie.
        f.player->SetOutputFile("");
        f.player->SetMaking(true);
        EXPECT_FALSE(f.player->Start());
        EXPECT_FALSE(f.player->MovieMade());
    }
    { // the movie could not be written completely
        TPlayerFixture f;
        f.program.RangeEnd = 100;
        f.log.endFails = true;
        f.player->SetMaking(true);
        ASSERT_TRUE(f.player->Start());
        for (int i = 0; i < 10 && f.player->Running(); ++i)
            f.player->Tick();
        EXPECT_EQ(f.player->TakeResultText(), "写文件失败\r\n");
        EXPECT_FALSE(f.player->MovieMade());
    }
    { // a frame not taken
        TPlayerFixture f;
        f.log.grabFails = true;
        f.player->SetMaking(true);
        ASSERT_TRUE(f.player->Start());
        f.player->Tick();
        EXPECT_FALSE(f.player->Running());
        EXPECT_EQ(f.player->TakeResultText(),
                  std::string("写文件失败\r\n") + TaloRunText::GrabFailed);
        EXPECT_FALSE(f.player->MovieMade());
    }
    { // the device fails
        TPlayerFixture f;
        Recorder(*f.dx8).Fail("EndScene");
        ASSERT_TRUE(f.player->Start());
        f.clock.Advance(40);
        f.player->Tick();
        EXPECT_FALSE(f.player->Running());
        EXPECT_EQ(f.player->TakeResultText(), TaloRunText::DeviceLost);
    }
    { // a video whose file cannot be read is left out and counted
        TPlayerFixture f;
        const std::string clip = f.folder / "broken.mpg";
        std::ofstream(clip) << "not a video";
        TTaloIPhoto& video = f.program.Add<TTaloIPhoto>(0, 1000);
        video.Kind = TTaloIPhoto::kindVideo;
        video.FileName = clip;
        ASSERT_TRUE(f.player->Start());
        f.player->Tick();
        f.player->RequestStop();
        f.player->Tick();
        EXPECT_EQ(f.player->TakeResultText(), std::string(TaloRunText::UnreadableVideos) + "1 个");
    }
    { // a decoration whose type names none, and music without a file, play nothing quietly
        TPlayerFixture f;
        f.program.Add<TTaloIAnimate>(0, 1000).AnimatePar->DecorationType = 99;
        f.program.Add<TTaloIMusic>(0, 1000);
        ASSERT_TRUE(f.player->Start());
        for (int i = 0; i < 3; ++i)
            f.player->Tick();
        f.player->RequestStop();
        f.player->Tick();
        EXPECT_EQ(f.player->TakeResultText(), "");
    }
}

// The temporary folder was emptied while the program was open: the run composes the picture
// again from its photo; a picture that cannot be had is named in the run's result.
TEST(TTaloDemoer, PicturesWhoseComposedFileIsGoneAreComposedAgainOrTold) {
    TFormMixer mixer;
    FormMixer = &mixer;
    const std::string oldTemp = TaloPublic::TempDirectory;
    for (const bool photoThere : {true, false}) {
        SCOPED_TRACE(photoThere ? "photo there" : "photo gone");
        TPlayerFixture f;
        TaloPublic::TempDirectory = f.folder / "temp";
        const std::string photo = photoThere ? f.Picture("photo.bmp") : f.folder / "photo.jpg";
        TTaloIPhoto& picture = f.program.Add<TTaloIPhoto>(0, 200);
        picture.Kind = TTaloIPhoto::kindPicture;
        picture.FileName = photo;
        picture.ComposedFile = (f.folder / "temp") + "/Tmp1-0.bmp"; // gone
        f.program.RangeEnd = 200;
        f.player->SetMaking(true);
        ASSERT_TRUE(f.player->Start());
        f.player->Tick();
        EXPECT_EQ(f.player->ActiveList.size(), photoThere ? 1u : 0u);
        for (int i = 0; i < 20 && f.player->Running(); ++i)
            f.player->Tick();
        ASSERT_FALSE(f.player->Running());
        const std::string made = TaloRunText::MovieMade + (f.folder / "movie.mpg");
        if (photoThere) {
            talo::TBitmap composed;
            ASSERT_TRUE(ZonFiles::LoadBmpFile(picture.ComposedFile, composed));
            EXPECT_EQ(composed.Width(), 352);
            EXPECT_EQ(f.player->TakeResultText(), made);
        } else {
            EXPECT_EQ(f.player->TakeResultText(), made + "\r\n" + photo + " 文件不存在");
        }
    }
    TaloPublic::TempDirectory = oldTemp;
    FormMixer = nullptr;
}

TEST(TTaloDemoer, DestroyingDuringAMovieFinishesIt) {
    TRecorderLog log;
    {
        TPlayerFixture f;
        f.player->SetMaking(true);
        ASSERT_TRUE(f.player->Start());
        f.player->Tick();
        f.player.reset();
        log = f.log;
    }
    EXPECT_EQ(log.ends, 2);
    EXPECT_FALSE(TaloPublic::MakingNow);
}

TEST(TTaloDemoer, PicturesAndTransitionShareTheirTextures) {
    TPlayerFixture f;
    const std::string a = f.Picture("a.bmp"), b = f.Picture("b.bmp", picSecond);
    f.program.AddPicture(0, 3000, a);
    f.program.AddAlpha(3000, 1000);
    f.program.AddPicture(4000, 3000, b);
    f.program.AddPicture(7000, 3000, f.folder / "missing.bmp");
    ASSERT_TRUE(f.player->Start());
    auto tickAt = [&](uint32_t ms) {
        f.clock.Advance(ms - (f.clock.TickCount() - f.player->StartTick));
        EXPECT_TRUE(f.player->Tick());
    };
    tickAt(0);
    ASSERT_EQ(f.player->ActiveList.size(), 1u);
    auto* first = f.player->CurrentTexture.get();
    tickAt(3100);
    ASSERT_EQ(f.player->ActiveList.size(), 1u); // the photo ended, the transition runs
    auto* exchange = dynamic_cast<TTaloRunExchange*>(f.player->ActiveList[0].get());
    ASSERT_TRUE(exchange);
    EXPECT_EQ(exchange->CurrentTexture.get(), first);
    auto* second = f.player->NextTexture.get();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->FileName, b);
    tickAt(4100);
    ASSERT_EQ(f.player->ActiveList.size(), 1u);
    EXPECT_EQ(f.player->CurrentTexture.get(), second); // the incoming picture is reused
    EXPECT_TRUE(dynamic_cast<TTaloRunPhoto*>(f.player->ActiveList[0].get()));
    tickAt(7100);
    EXPECT_TRUE(f.player->ActiveList.empty()); // the missing picture is skipped
    EXPECT_FALSE(f.player->CurrentTexture) << "nothing of the picture before stands in for it";
}

// A picture that cannot be shown leaves its slot to the background, and the transition out of
// it as well: it never draws from the picture of an item before it. Whether the file is missing
// or there and undecodable.
TEST(TTaloDemoer, TheTransitionOutOfAPictureThatCannotBeShownDrawsNoEarlierPicture) {
    const struct {
        const char* name;
        const char* bytes; // none: the file is missing
    } cases[] = {
        {"missing.bmp", nullptr},
        {"damaged.bmp", "BM not a picture"},
        {"damaged.jpg", "\xFF\xD8\xFF\xE0 not a picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPlayerFixture f;
        const std::string a = f.Picture("a.bmp"), c3 = f.Picture("c.bmp", picSecond);
        const std::string unreadable = f.folder / c.name;
        if (c.bytes) std::ofstream(unreadable, std::ios::binary) << c.bytes;
        f.program.AddPicture(0, 3000, a);
        f.program.AddAlpha(3000, 1000);
        f.program.AddPicture(4000, 3000, unreadable);
        f.program.AddAlpha(7000, 1000);
        f.program.AddPicture(8000, 3000, c3);
        ASSERT_TRUE(f.player->Start());
        auto tickAt = [&](uint32_t ms) {
            f.clock.Advance(ms - (f.clock.TickCount() - f.player->StartTick));
            EXPECT_TRUE(f.player->Tick());
        };
        for (uint32_t ms : {0u, 3100u, 4100u})
            tickAt(ms);
        EXPECT_FALSE(f.player->CurrentTexture && f.player->CurrentTexture->FileName == a)
            << "the first picture stands in for the unreadable one";
        tickAt(7100);
        for (const auto& run : f.player->ActiveList) {
            auto* exchange = dynamic_cast<TTaloRunExchange*>(run.get());
            EXPECT_FALSE(exchange && exchange->CurrentTexture &&
                         exchange->CurrentTexture->FileName == a)
                << "the transition after the unreadable picture draws the first one";
        }
        EXPECT_TRUE(f.player->ActiveList.empty()) << "the background shows";
        tickAt(8100);
        ASSERT_EQ(f.player->ActiveList.size(), 1u);
        EXPECT_EQ(f.player->CurrentTexture->FileName, c3);
    }
}

TEST(TTaloDemoer, BackgroundPictureBehindEverything) {
    TPlayerFixture f;
    TaloPublic::UseBackPicture = true;
    const std::string old = TaloPublic::BackPhoto;
    TaloPublic::BackPhoto = f.Picture("back.bmp");
    ASSERT_TRUE(f.player->Start());
    ASSERT_TRUE(f.player->BackPlane);
    EXPECT_FLOAT_EQ(f.player->BackPlane->Height, ViewFillingHeight(217.8f));
    EXPECT_FLOAT_EQ(f.player->BackPlane->Width, ViewFillingHeight(217.8f) * TaloPublic::ViewAspect);
    Recorder(*f.dx8).Forget();
    f.player->Tick();
    ASSERT_EQ(Recorder(*f.dx8).Draws().size(), 1u);
    EXPECT_EQ(Recorder(*f.dx8).Draws()[0].State.Texture, f.player->BackTexture->Texture.get());
    f.player->RequestStop();
    f.player->Tick();
    EXPECT_FALSE(f.player->BackPlane);
    TaloPublic::BackPhoto = old;
}

// Two marked pictures (0 to 3 s and 4 to 7 s) with a cross fade between them, on the software
// device.
struct TTwoPictureProgram {
    TTwoPictureProgram() : frame(352, 288), dx8(MakeSoftwareDx8()) {
        program.AddPicture(0, 3000, WriteBmp(folder, "a.bmp", MarkedPicture(picFirst)));
        program.AddAlpha(3000, 1000);
        program.AddPicture(4000, 3000, WriteBmp(folder, "b.bmp", MarkedPicture(picSecond)));
    }
    TRunSettings settings;
    TFrameSize frame;
    testpictures::TTempFolder folder;
    std::unique_ptr<TkvDx8> dx8;
    TFakeProgram program;
};

TEST(TTaloDemoer, SoftwarePreviewOfPicturesWithAnAlphaTransition) {
    talo::TManualClock clock;
    talo::TScopedClock scopedClock(clock);
    TTwoPictureProgram two;
    ASSERT_TRUE(two.dx8->Ready);
    auto& dx8 = two.dx8;
    TTaloDemoer player(dx8.get(), &two.program, nullptr);
    ASSERT_TRUE(player.Start());
    const struct {
        uint32_t at;
        int picture; // -1: the blend
    } frames[] = {
        {0, picFirst}, {3000, picFirst}, {3500, -1}, {4000, picSecond}, {5000, picSecond}};
    for (const auto& f : frames) {
        clock.Advance(f.at - (clock.TickCount() - player.StartTick));
        ASSERT_TRUE(player.Tick());
        const QImage image = dx8->Device->FrameImage();
        if (f.picture >= 0) {
            ExpectShows(image, TPicture(f.picture), "player-at-" + std::to_string(f.at));
        } else {
            const QRgb middle = image.pixel(176, 144);
            EXPECT_GT(qRed(middle), 60);
            EXPECT_GT(qBlue(middle), 60);
        }
    }
}

// A preview started inside a transition, and a still frame there, draw the transition as the
// movie does, not the background alone until the next picture.
TEST(TTaloDemoer, APreviewStartedInsideATransitionDrawsIt) {
    talo::TManualClock clock;
    talo::TScopedClock scopedClock(clock);
    TTwoPictureProgram two;
    ASSERT_TRUE(two.dx8->Ready);
    auto& dx8 = two.dx8;
    auto blends = [&](const std::string& name) {
        const QImage image = dx8->Device->FrameImage();
        const QRgb middle = image.pixel(176, 144);
        const bool both = qRed(middle) > 60 && qBlue(middle) > 60;
        if (!both) image.save(QString::fromStdString(testing::TempDir() + name + ".png"));
        return both;
    };
    two.program.Cursor = 3500;
    {
        TTaloDemoer player(dx8.get(), &two.program, nullptr);
        ASSERT_TRUE(player.Start());
        ASSERT_TRUE(player.Tick());
        ASSERT_EQ(player.ActiveList.size(), 1u);
        EXPECT_TRUE(dynamic_cast<TTaloRunExchange*>(player.ActiveList[0].get()));
        EXPECT_TRUE(blends("preview-from-3500"));
        // The picture after the transition takes over as when played through.
        clock.Advance(600);
        ASSERT_TRUE(player.Tick());
        ExpectShows(dx8->Device->FrameImage(), picSecond, "preview-at-4100");
    }
    two.program.Cursor = 3500; // the run moved it on
    TTaloDemoer player(dx8.get(), &two.program, nullptr);
    ASSERT_TRUE(player.ShowCursorFrame());
    EXPECT_TRUE(blends("still-at-3500"));
}

// Outside a run the player draws the program as it stands at the cursor, once, and keeps
// nothing of it: the preview after a dialog closed.
TEST(TTaloDemoer, AStillFrameShowsTheProgramAtTheCursor) {
    TTwoPictureProgram two;
    ASSERT_TRUE(two.dx8->Ready);
    auto& dx8 = two.dx8;
    TFakeProgram& program = two.program;
    TTaloDemoer player(dx8.get(), &program, nullptr);
    for (const auto& [cursor, picture] : {std::pair{1000, picFirst}, std::pair{5000, picSecond}}) {
        program.Cursor = cursor;
        ASSERT_TRUE(player.ShowCursorFrame());
        ExpectShows(dx8->Device->FrameImage(), picture, "still-at-" + std::to_string(cursor));
        EXPECT_FALSE(player.Running());
        EXPECT_TRUE(player.ActiveList.empty());
        EXPECT_FALSE(player.CurrentTexture);
    }
    EXPECT_EQ(player.TakeResultText(), "");
    program.Cursor = 0;
    ASSERT_TRUE(player.Start());
    EXPECT_FALSE(player.ShowCursorFrame()); // a run draws its own frames
}

} // namespace

namespace {

// A light picture filling the view is drawn right to the frame's edges: its edge texels are not
// mixed with the empty part of its power-of-two texture, and its plane reaches the view's edges.
// So does the background picture, whatever the frame's shape.
TEST(TTaloDemoer, PicturesFillTheFrameToItsEdges) {
    const auto sizes = {std::pair{352, 288}, std::pair{720, 576}};
    for (const bool background : {false, true})
        for (const auto& [width, height] : sizes) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) +
                         (background ? ", background" : ", picture"));
            talo::TManualClock clock;
            talo::TScopedClock scopedClock(clock);
            TRunSettings settings;
            TFrameSize frame(width, height);
            testpictures::TTempFolder folder;
            auto dx8 = MakeSoftwareDx8(width, height);
            ASSERT_TRUE(dx8->Ready);
            QImage light(width, height, QImage::Format_RGB32);
            light.fill(qRgb(230, 230, 230));
            const std::string file = WriteBmp(folder, "light.bmp", light);
            const std::string oldBackPhoto = TaloPublic::BackPhoto;
            TFakeProgram program;
            if (background) {
                TaloPublic::UseBackPicture = true;
                TaloPublic::BackPhoto = file;
            } else {
                program.AddPicture(0, 3000, file);
            }
            TTaloDemoer player(dx8.get(), &program, nullptr);
            ASSERT_TRUE(player.Start());
            player.Tick();
            TaloPublic::BackPhoto = oldBackPhoto;
            const QImage image = dx8->Device->FrameImage();
            ASSERT_EQ(image.size(), QSize(width, height));
            const int inner = qGray(image.pixel(width / 2, height / 2));
            EXPECT_NEAR(inner, 230, 6);
            for (int x = 0; x < width; x += 7)
                for (int y : {0, 1, height - 2, height - 1})
                    ASSERT_NEAR(qGray(image.pixel(x, y)), inner, 6) << x << ", " << y;
            for (int y = 0; y < height; y += 7)
                for (int x : {0, 1, width - 2, width - 1})
                    ASSERT_NEAR(qGray(image.pixel(x, y)), inner, 6) << x << ", " << y;
        }
}

} // namespace

TEST(TTaloRunAnimate, BuildsTheClassOfItsTypeInItsLayer) {
    testapp::EnsureApp(); // the subtitle measures its text
    TFrameSize frame(352, 288);
    auto dx8 = MakeRecordingDx8();
    const struct {
        int type;
        int layer;
        bool built;
    } cases[] = {{1, 3, true},  {7, 3, true},  {30, 4, true}, {36, 3, true},
                 {16, 3, true}, {34, 3, true}, {35, 5, true}, {0, 3, false}};
    for (const auto& c : cases) {
        TaloPublic::TTaloAnimatePar par;
        par.DecorationType = int16_t(c.type);
        par.Count = 2;
        TTaloRunAnimate run(dx8.get(), 0, 0, 1000, &par, nullptr, nullptr);
        EXPECT_EQ(run.Layer, c.layer) << c.type;
        EXPECT_EQ(run.Animate != nullptr, c.built) << c.type;
        EXPECT_EQ(run.AnimateType, c.type);
    }
    TTaloRunAnimate none(dx8.get(), 0, 0, 1000, nullptr, nullptr, nullptr);
    EXPECT_FALSE(none.Animate);
    none.Run(500); // draws nothing, and does not fail
}

TEST(TTaloDemoer, DecorationsDrawOverThePictureWhileTheirItemRuns) {
    TPlayerFixture f;
    f.program.AddPicture(0, 3000, f.Picture("a.bmp"));
    TTaloIAnimate& paper = f.program.Add<TTaloIAnimate>(0, 1000);
    paper.AnimatePar->DecorationType = 1;
    paper.AnimatePar->Count = 4;
    TTaloIAnimate& later = f.program.Add<TTaloIAnimate>(0, 1000);
    later.AnimatePar->DecorationType = 99; // names no decoration
    f.program.RangeEnd = 3000;
    ASSERT_TRUE(f.player->Start());
    auto drawsOfFrame = [&](int ms) { return f.DrawsOfFrame(ms); };
    drawsOfFrame(0);  // the picture starts
    drawsOfFrame(40); // the paper
    drawsOfFrame(80); // the unknown type
    const std::vector<DWORD> running = drawsOfFrame(500);
    ASSERT_EQ(running.size(), 5u);
    EXPECT_EQ(running[0], kvFVF_PosNormalDiffuseTex); // the picture below
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(running[i], kvFVF_PosNormal);
    EXPECT_EQ(drawsOfFrame(1000).size(), 1u); // ended: the picture alone
    f.player->RequestStop();
    f.player->Tick();
    EXPECT_EQ(f.player->TakeResultText(), "");
}

TEST(TTaloDemoer, ASubtitleDrawsItsTextOverTheOtherDecorations) {
    testapp::EnsureApp();
    TPlayerFixture f;
    f.program.AddPicture(0, 3000, f.Picture("a.bmp"));
    TTaloIAnimate& poem = f.program.Add<TTaloIAnimate>(0, 3000);
    poem.AnimatePar->DecorationType = 35;
    poem.PoemData.emplace();
    poem.PoemData->PoemText = "上下";
    poem.PoemData->MoveMode = 9;
    poem.PoemData->Speed = 7; // 352 × 7: the text lasts 2464 ms of the item's 3000
    TTaloIAnimate& paper = f.program.Add<TTaloIAnimate>(0, 3000);
    paper.AnimatePar->DecorationType = 1;
    paper.AnimatePar->Count = 2;
    f.program.RangeEnd = 3000;
    ASSERT_TRUE(f.player->Start());
    auto drawsOfFrame = [&](int ms) { return f.DrawsOfFrame(ms); };
    for (int ms : {0, 40, 80})
        drawsOfFrame(ms);
    const std::vector<DWORD> running = drawsOfFrame(1200);
    ASSERT_EQ(running.size(), 4u);
    EXPECT_EQ(running[0], kvFVF_PosNormalDiffuseTex); // the picture
    EXPECT_EQ(running[1], kvFVF_PosNormal);           // the paper's two particles
    EXPECT_EQ(running[3], kvFVF_PosNormalTex);        // the subtitle on top
    // Past the text's own life the item still runs, but the subtitle draws nothing.
    EXPECT_EQ(drawsOfFrame(2600).size(), 3u);
    f.player->RequestStop();
    f.player->Tick();
    EXPECT_EQ(f.player->TakeResultText(), "");
}

namespace {

// A run object that notes how many device calls came before it drew.
class TEventMarkRun : public TTaloRunBaseAnimate {
public:
    TEventMarkRun(TkvDx8* dx8, size_t& mark, int layer)
        : TTaloRunBaseAnimate(dx8, 0, 100000, layer), mark_(mark) {}
    void Run(int32_t) override { mark_ = Recorder(*Dx8).Events().size(); }

private:
    size_t& mark_;
};

} // namespace

TEST(TTaloDemoer, TheRippleBendsTheDecorationsButNotTheSubtitles) {
    TPlayerFixture f;
    TTaloIAnimate& ripple = f.program.Add<TTaloIAnimate>(0, 5000);
    ripple.AnimatePar->DecorationType = 30;
    ripple.AnimatePar->Count = 50;
    TTaloIAnimate& paper = f.program.Add<TTaloIAnimate>(0, 5000);
    paper.AnimatePar->DecorationType = 1;
    paper.AnimatePar->Count = 3;
    ASSERT_TRUE(f.player->Start());
    for (int i = 0; i < 2; ++i) { // one item a tick
        f.clock.Advance(40);
        f.player->Tick();
    }
    ASSERT_EQ(f.player->ActiveList.size(), 2u);
    size_t subtitleMark = 0;
    f.player->AddActive(std::make_unique<TEventMarkRun>(f.dx8.get(), subtitleMark, 5));
    Recorder(*f.dx8).Forget();
    f.clock.Advance(40);
    f.player->Tick();
    const auto& events = Recorder(*f.dx8).Events();
    size_t lastDraw = 0, rippleRead = 0, rippleWrite = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].rfind("Draw", 0) == 0) lastDraw = i;
        if (events[i].rfind("ReadRect", 0) == 0) rippleRead = i;
        if (events[i].rfind("WriteRect", 0) == 0) rippleWrite = i;
    }
    EXPECT_GT(lastDraw, 0u);
    EXPECT_GT(rippleRead, lastDraw); // the ripple reads the frame with the decorations in it
    EXPECT_GT(rippleWrite, rippleRead);
    EXPECT_GT(subtitleMark, rippleWrite); // and the subtitle draws over the rippled frame
}

TEST(TTaloDemoer, AMovieShowsAHeartOnlyWhileItsItemRuns) {
    talo::TManualClock clock;
    talo::TScopedClock scopedClock(clock);
    TRunSettings settings;
    TaloPublic::AviFrameRate = 2; // 500 ms a frame
    TFrameSize frame(352, 288);
    testpictures::TTempFolder folder;
    auto dx8 = MakeSoftwareDx8();
    ASSERT_TRUE(dx8->Ready);
    TFakeProgram program;
    program.RangeEnd = 10000;
    program.AddPicture(0, 10000, WriteBmp(folder, "a.bmp", MarkedPicture(picFirst)));
    TTaloIAnimate& heart = program.Add<TTaloIAnimate>(1000, 7000);
    heart.AnimatePar->DecorationType = 7;
    heart.AnimatePar->Count = 60;
    heart.AnimatePar->Colors = {0xFF0000}; // blue over the red picture
    std::map<int, QImage> frames;
    TTaloDemoer* playing = nullptr;
    struct TGrabbingRecorder : TFakeRecorder {
        TGrabbingRecorder(TRecorderLog& log, TkvDx8& dx8, TTaloDemoer*& player,
                          std::map<int, QImage>& frames)
            : TFakeRecorder(log, nullptr), dx8_(dx8), player_(player), frames_(frames) {}
        bool GrabFrame() override {
            frames_[player_->Position()] = dx8_.Device->FrameImage();
            return true;
        }
        TkvDx8& dx8_;
        TTaloDemoer*& player_;
        std::map<int, QImage>& frames_;
    };
    TRecorderLog log;
    TTaloDemoer player(dx8.get(), &program, [&](TkvDx8*) {
        return std::make_unique<TGrabbingRecorder>(log, *dx8, playing, frames);
    });
    playing = &player;
    player.SetMaking(true);
    player.SetOutputFile(folder / "movie.mpg");
    ASSERT_TRUE(player.Start());
    while (player.Running())
        player.Tick();
    ASSERT_TRUE(frames.count(500) && frames.count(4500) && frames.count(9000));
    const QImage& bare = frames[500];
    EXPECT_NE(frames[4500], bare); // the hearts at full strength
    EXPECT_EQ(frames[9000], bare); // the item has ended
    int bluish = 0;
    for (int y = 0; y < 288; y += 4)
        for (int x = 0; x < 352; x += 4)
            bluish += qBlue(frames[4500].pixel(x, y)) > qRed(frames[4500].pixel(x, y));
    EXPECT_GT(bluish, 10);
}
