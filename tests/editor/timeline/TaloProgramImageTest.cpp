#include "TaloProgramImage.h"

#include "FlatJpeg.h"
#include "Prompt.h"
#include "RecordingDx8.h"
#include "TaloBaseInterfaceAnimate.h"
#include "TaloBaseInterfaceMusic.h"
#include "TaloBaseInterfacePhoto.h"
#include "TaloFrameFile.h"
#include "TaloRunAnimate.h"
#include "TestBytes.h"
#include "TimelineFixtures.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using timelinefixtures::TTimelineFiles;
using ZonFiles::TMemoryStream;

namespace {

constexpr int ParentWidth = 800, ParentHeight = 200;

// "P:name start+length" for each item: P picture, V video, T transition, M music, D decoration.
std::string Describe(const TTaloTrack& track) {
    std::ostringstream text;
    for (const auto& item : track) {
        char letter = 'D';
        if (dynamic_cast<const TTaloIExchange*>(item.get()))
            letter = 'T';
        else if (auto* photo = dynamic_cast<const TTaloIPhoto*>(item.get()))
            letter = photo->Kind == TTaloIPhoto::kindVideo ? 'V' : 'P';
        else if (dynamic_cast<const TTaloIMusic*>(item.get()))
            letter = 'M';
        if (text.tellp() > 0) text << ' ';
        text << letter << item->StartTime << '+' << item->Length;
    }
    return text.str();
}

struct Timeline : ::testing::Test {
    TTimelineFiles files;
    TTaloProgramImage timeline{ParentWidth, ParentHeight};
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts scoped{prompts};

    int Track1Y() const { return timeline.Tracks.Track1Top + 5; }
    int Track2Y() const { return timeline.Tracks.Track2Top + 5; }
    int Track3Y() const { return timeline.Tracks.Track3Top + 5; }
    int Track4Y() const { return 30; }

    // An item of track 1 laid down by hand at `start` for `length` ms; `kind` 'P', 'V' or 'T'.
    TTaloIBaseAnimate* Put(char kind, int start, int length, const std::string& caption = "") {
        std::unique_ptr<TTaloIBaseAnimate> item;
        if (kind == 'T') {
            item = std::make_unique<TTaloIExchange>(&timeline);
        } else {
            auto photo = std::make_unique<TTaloIPhoto>(&timeline);
            if (kind == 'V') {
                photo->Kind = TTaloIPhoto::kindVideo;
                photo->ClipLength = 30000;
                photo->InPoint = 2000;
                photo->OutPoint = 2000 + length;
            }
            item = std::move(photo);
        }
        item->SetStart(start);
        item->SetLength(length);
        item->Caption = caption;
        return &timeline.AppendItem(1, std::move(item));
    }
    std::string Captions() const {
        std::string text;
        for (const auto& item : timeline.Track(0))
            text += item->Caption;
        return text;
    }
};

// ---- Drops ----

TEST_F(Timeline, DropsOnTrack1) {
    struct TCase {
        const char* name;
        bool autoExchange, autoIndex, transitions;
        const char* before; // items put down first: "P5000" = a picture at 5 s
        int x;
        std::vector<const char*> dropped; // "p" picture, "v" video, "t" transition
        const char* expected;
    };
    const TCase cases[] = {
        {"three pictures with transitions",
         true,
         true,
         true,
         "",
         300,
         {"p", "p", "p"},
         "P0+10000 T10000+8000 P18000+10000 T28000+8000 P36000+10000"},
        {"three pictures without transitions",
         false,
         true,
         true,
         "",
         300,
         {"p", "p", "p"},
         "P30000+10000 P40000+10000 P50000+10000"},
        {"a picture before the first item",
         false,
         true,
         true,
         "P5000",
         10,
         {"p"},
         "P0+10000 P10000+10000"},
        {"a picture before the first item, with a transition",
         true,
         true,
         true,
         "P5000",
         10,
         {"p"},
         "P0+10000 T10000+8000 P18000+10000"},
        {"no transition files: pictures follow one another",
         true,
         true,
         false,
         "",
         300,
         {"p", "p"},
         "P0+10000 P10000+10000"},
        {"a video between two transitions keeps its clip whole",
         true,
         true,
         true,
         "",
         0,
         {"p", "v", "p"},
         "P0+10000 T10000+8000 V18000+4000 T22000+8000 P30000+10000"},
        {"a transition dropped between two pictures",
         false,
         true,
         true,
         "P0 P10000",
         50,
         {"t"},
         "P0+10000 T10000+8000 P18000+10000"},
        {"a transition dropped after the last item goes nowhere",
         false,
         true,
         true,
         "P0 P10000",
         1500,
         {"t"},
         "P0+10000 P10000+10000"},
        {"missing files are skipped", false, true, true, "", 0, {"missing", "p"}, "P0+10000"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        timeline.Clear();
        TaloPublic::ExchangeList.clear();
        TaloPublic::AutoAddExchange = c.autoExchange;
        TaloPublic::AutoIndexPhoto = c.autoIndex;
        const std::string exchange = files.Exchange("cut.Exc", c.transitions);
        std::istringstream before(c.before);
        TaloPublic::AutoAddExchange = false;
        for (std::string word; before >> word;) {
            const int start = std::stoi(word.substr(1));
            timeline.AddToTrack1(start / 100, files.Picture("before" + word + ".bmp") + "\r\n");
        }
        TaloPublic::AutoAddExchange = c.autoExchange;
        std::string payload;
        int n = 0;
        for (const char* d : c.dropped) {
            const std::string kind = d;
            if (kind == "p") payload += files.Picture("p" + std::to_string(n++) + ".jpg.bmp");
            if (kind == "v") payload += files.Video("clip.mpg");
            if (kind == "t") payload += exchange;
            if (kind == "missing") payload += files.folder / "gone.bmp";
            payload += "\r\n";
        }
        timeline.AddToTrack1(c.x, payload);
        EXPECT_EQ(Describe(timeline.Track(0)), c.expected);
        EXPECT_TRUE(timeline.Modified);
    }
}

TEST_F(Timeline, PicturesDroppedBeforeTheFirstItemEndUpInReverseOrder) {
    TaloPublic::AutoAddExchange = false;
    timeline.AddToTrack1(50, files.Picture("a.bmp") + "\r\n");
    timeline.AddToTrack1(10, files.Picture("b.bmp") + "\r\n" + files.Picture("c.bmp") + "\r\n");
    std::string order;
    for (const auto& item : timeline.Track(0))
        order += std::filesystem::path(item->FileName).stem().string();
    EXPECT_EQ(order, "cba");
    EXPECT_EQ(Describe(timeline.Track(0)), "P0+10000 P10000+10000 P20000+10000");
}

TEST_F(Timeline, DropsGoToTheTrackUnderTheMouse) {
    const std::string song = files.Music("song.mp3");
    const std::string lyric = files.Music("karaoke.Vok");
    files.Music("karaoke.Mp3");
    const struct {
        int y;
        std::string file;
        bool accepted;
    } cases[] = {
        {Track1Y(), files.Picture("a.bmp"), true},
        {Track1Y(), song, false},
        {Track2Y(), song, true},
        {Track2Y(), lyric, true},
        {Track3Y(), song, true},
        {Track3Y(), lyric, false},
        {Track4Y(), files.Animate("snow.Ani", 7000), true},
        {10, song, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timeline.DragOver(100, c.y, c.file + "\r\n"), c.accepted) << c.file << c.y;
}

TEST_F(Timeline, MusicClipsKeepASecondApart) {
    const std::string song = files.Music("song.mp3"); // 30 s
    timeline.DragDrop(100, Track2Y(), song + "\r\n");
    timeline.DragDrop(100, Track2Y(), song + "\r\n");
    EXPECT_EQ(Describe(timeline.Track(1)), "M10000+30000 M41000+30000");
    timeline.DragDrop(1000, Track2Y(), song + "\r\n"); // 29 s after the last one
    EXPECT_EQ(Describe(timeline.Track(1)), "M10000+30000 M41000+30000 M100000+30000");
    timeline.DragDrop(0, Track3Y(), song + "\r\n");
    auto& foreground = static_cast<TTaloIMusic&>(*timeline.Track(2)[0]);
    EXPECT_EQ(foreground.Channel, 1);
    EXPECT_EQ(foreground.LeftVolume, 127);
    EXPECT_EQ(static_cast<TTaloIMusic&>(*timeline.Track(1)[0]).LeftVolume, 255);
    EXPECT_EQ(foreground.BoxTop, timeline.Tracks.Track3Top + 1);
}

TEST_F(Timeline, DecorationsTakeTheirPresetsLength) {
    timeline.DragDrop(100, Track4Y(), files.Animate("petal.Ani", 7000) + "\r\n");
    timeline.DragDrop(300, 90, files.Flying("fly.Fni", 12300) + "\r\n");
    ASSERT_EQ(timeline.Track(3).size(), 2u);
    auto& petal = static_cast<TTaloIAnimate&>(*timeline.Track(3)[0]);
    auto& fly = static_cast<TTaloIAnimate&>(*timeline.Track(3)[1]);
    EXPECT_EQ(petal.Length, 7000);
    ASSERT_TRUE(petal.AnimatePar);
    EXPECT_EQ(petal.AnimatePar->Count, 40) << "the preset's default count";
    EXPECT_EQ(fly.Length, 12300);
    ASSERT_TRUE(fly.FlyBmpData);
    EXPECT_EQ(fly.FlyBmpData->KeyFrames.size(), 2u);
    EXPECT_LE(fly.BoxTop + fly.BoxHeight, timeline.Tracks.Track3Top - 1) << "kept above track 3";
    EXPECT_EQ(fly.CanMoveY, 1);
}

// The program folder's flying picture lasts as long as its key frames span.
TEST_F(Timeline, TheShippedFlyingPictureTakesItsFlightsLength) {
    const std::string preset = std::string(TALO_PROGRAM_DIR) + "前景装饰/气球飞过.Fni";
    timeline.DragDrop(300, 90, preset + "\r\n");
    ASSERT_EQ(timeline.Track(3).size(), 1u);
    auto& fly = static_cast<TTaloIAnimate&>(*timeline.Track(3)[0]);
    ASSERT_TRUE(fly.AnimatePar && fly.FlyBmpData);
    EXPECT_EQ(fly.AnimatePar->DecorationType, 36);
    EXPECT_EQ(fly.Length, fly.FlyBmpData->KeyFrameSpan());
    EXPECT_EQ(fly.Length, 10000);
    EXPECT_TRUE(std::filesystem::exists(fly.FlyBmpData->FlyFile)) << fly.FlyBmpData->FlyFile;
    // It plays: the picture comes, flies and goes, somewhere else each time.
    auto dx8 = MakeRecordingDx8();
    TTaloRunAnimate run(dx8.get(), 0, 0, fly.Length, &*fly.AnimatePar, nullptr, &*fly.FlyBmpData);
    std::vector<D3DMATRIX> worlds; // where each frame puts the picture
    for (int32_t time : {1000, 5000, 9000}) {
        Recorder(*dx8).Forget();
        dx8->BeginFrame();
        run.Run(time);
        dx8->EndScene();
        ASSERT_FALSE(Recorder(*dx8).Draws().empty()) << time;
        worlds.push_back(Recorder(*dx8).Draws().front().State.World);
    }
    EXPECT_FALSE(worlds[0] == worlds[1]);
    EXPECT_FALSE(worlds[1] == worlds[2]);
}

TEST_F(Timeline, DamagedDecorationPresetIsNotAdded) {
    const std::string bad = files.folder / "bad.Ani";
    std::ofstream(bad, std::ios::binary) << "xx";
    timeline.DragDrop(100, Track4Y(), bad + "\r\n");
    EXPECT_TRUE(timeline.Track(3).empty());
    EXPECT_EQ(timeline.Selected, nullptr);
}

TEST_F(Timeline, EveryShippedDecorationPresetDropsAsADecorationOfItsType) {
    int dropped = 0;
    const std::filesystem::path folder = std::filesystem::path(TALO_PROGRAM_DIR) / "前景装饰";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".Ani") continue;
        const std::string path = entry.path().string();
        TaloPublic::TTaloAnimatePar par;
        ASSERT_TRUE(par.LoadFromFile(path)) << path;
        if (par.DecorationType < 1 || par.DecorationType > 34) continue;
        timeline.Clear();
        timeline.DragDrop(100, Track4Y(), path + "\r\n");
        ASSERT_EQ(timeline.Track(3).size(), 1u) << path;
        const auto& item = static_cast<TTaloIAnimate&>(*timeline.Track(3)[0]);
        ASSERT_TRUE(item.AnimatePar);
        EXPECT_EQ(item.AnimatePar->DecorationType, par.DecorationType) << path;
        EXPECT_EQ(item.AnimatePar->Count, par.DefaultCount) << path;
        EXPECT_EQ(item.Length, par.DefaultLife) << path;
        ++dropped;
    }
    EXPECT_EQ(dropped, 34);
}

// ---- Packing and order ----

TEST_F(Timeline, PackingRemovesStrayTransitions) {
    const struct {
        const char* name;
        std::vector<std::pair<char, const char*>> items;
        const char* kept;
    } cases[] = {
        {"at either end", {{'T', "a"}, {'P', "b"}, {'T', "c"}, {'P', "d"}, {'T', "e"}}, "bcd"},
        {"of two in a row the later", {{'P', "a"}, {'T', "b"}, {'T', "c"}, {'P', "d"}}, "acd"},
        {"of three in a row the last",
         {{'P', "a"}, {'T', "b"}, {'T', "c"}, {'T', "d"}, {'P', "e"}},
         "ade"},
        {"only transitions", {{'T', "a"}, {'T', "b"}}, ""},
    };
    for (const auto& c : cases) {
        timeline.Clear();
        int start = 0;
        for (const auto& [kind, caption] : c.items) {
            Put(kind, start, 8000, caption);
            start += 8000;
        }
        timeline.PackTrack1();
        EXPECT_EQ(Captions(), c.kept) << c.name;
    }
}

TEST_F(Timeline, PackingWithoutIndexingKeepsGaps) {
    TaloPublic::AutoIndexPhoto = false;
    Put('P', 0, 10000);
    Put('P', 15000, 10000);
    Put('P', 20000, 10000);
    timeline.PackTrack1();
    EXPECT_EQ(Describe(timeline.Track(0)), "P0+10000 P15000+10000 P25000+10000");
    EXPECT_EQ(timeline.Track(0)[1]->LeftHandle, 7);
    TaloPublic::AutoIndexPhoto = true;
    timeline.PackTrack1();
    EXPECT_EQ(Describe(timeline.Track(0)), "P0+10000 P10000+10000 P20000+10000");
    EXPECT_EQ(timeline.Track(0)[1]->LeftHandle, 0);
}

TEST_F(Timeline, ShiftDragRescalesTrack1) {
    // The right edge of the second picture dragged 39 s to the left: the run would shrink to a
    // fortieth, and is held at a tenth.
    Put('P', 0, 20000);
    TTaloIBaseAnimate* second = Put('P', 20000, 20000);
    Put('P', 40000, 20000);
    EXPECT_TRUE(timeline.RescaleTrack1(second, zoneRight, 10, 400));
    EXPECT_EQ(Describe(timeline.Track(0)), "P0+2000 P2000+2000 P4000+20000");

    // Videos and the items beside them keep their lengths.
    timeline.Clear();
    Put('P', 0, 10000);
    Put('V', 10000, 20000);
    Put('P', 30000, 10000);
    TTaloIBaseAnimate* last = Put('P', 40000, 10000);
    EXPECT_TRUE(timeline.RescaleTrack1(last, zoneRight, 600, 500));
    EXPECT_EQ(Describe(timeline.Track(0)), "P0+10000 V10000+20000 P30000+10000 P40000+13333");

    // The left edge: the items before move, none to before 0, the rest is scaled to the end.
    timeline.Clear();
    Put('P', 5000, 10000);
    TTaloIBaseAnimate* middle = Put('P', 15000, 10000);
    Put('P', 25000, 10000);
    EXPECT_TRUE(timeline.RescaleTrack1(middle, zoneLeft, 0, 100));
    EXPECT_EQ(Describe(timeline.Track(0)), "P0+10000 P10000+12500 P22500+12500");

    const struct {
        int zone, x, down;
        bool indexing;
    } refused[] = {
        {zoneBody, 10, 20, true},
        {zoneRight, 20, 20, true},
        {zoneRight, 10, 20, false},
    };
    for (const auto& r : refused) {
        TaloPublic::AutoIndexPhoto = r.indexing;
        EXPECT_FALSE(timeline.RescaleTrack1(middle, r.zone, r.x, r.down));
    }
}

// Each item starts where the one before it ends.
void ExpectEndToEnd(const TTaloTrack& track, const std::string& context) {
    for (size_t i = 1; i < track.size(); ++i)
        EXPECT_EQ(track[i]->StartTime, track[i - 1]->EndTime) << context << ", item " << i;
}

// The right edge of the last of four pictures Shift-dragged to the left, by the mouse: the
// pictures are rescaled end to end (starts off the ruler's grid as their ends are), and the
// rescale is an edit like any drag: the program is modified and the play range's end follows.
TEST_F(Timeline, ARescaleDragIsMeasuredAsAnEdit) {
    const struct {
        int unit, downX, toX;
        const char* expected;
    } cases[] = {
        {1, 98, 98 - 123, "P0+6925 P6925+6925 P13850+6925 P20775+6925"},
        {4, 14, 14 - 12, "P0+7000 P7000+7000 P14000+7000 P21000+7000"},
    };
    for (const auto& c : cases) {
        TaloPublic::RulerUnit = static_cast<int16_t>(c.unit);
        timeline.Clear();
        for (int i = 0; i < 4; ++i)
            Put('P', i * 10000, 10000);
        timeline.PackTrack1();
        timeline.Remeasure();
        timeline.MarkSaved();
        ASSERT_EQ(timeline.GetRangeEnd(), 40000);

        TTaloIBaseAnimate* last = timeline.Track(0).back().get();
        TItemMouse mouse;
        mouse.X = c.downX, mouse.Y = 5;
        last->MouseDown(TItemButton::Left, mouse);
        ASSERT_EQ(last->DragZone, zoneRight) << c.unit;
        mouse.X = c.toX;
        mouse.Shift.ButtonHeld = true;
        mouse.Shift.Shift = true;
        last->MouseMove(mouse);
        last->MouseUp(mouse);

        EXPECT_EQ(Describe(timeline.Track(0)), c.expected) << c.unit;
        ExpectEndToEnd(timeline.Track(0), "unit " + std::to_string(c.unit));
        EXPECT_TRUE(timeline.IsModified()) << c.unit;
        EXPECT_EQ(timeline.GetRangeEnd(), timeline.Track(0).back()->EndTime) << c.unit;
    }
    TaloPublic::RulerUnit = 1;
}

// At "10秒" the last picture's time is a pixel wide and its box is drawn 15 px from its start.
// A Shift-drag of that drawn right edge, in several steps, rescales the pictures and transitions
// so that the program ends by the time the mouse moved, wherever the box is drawn meanwhile.
TEST_F(Timeline, ARescaleByADrawnEdgeEndsByTheTimeTheMouseMoved) {
    const struct {
        int pictures;
        std::vector<int> steps; // px the mouse moves in each step
    } cases[] = {
        {3, {5, 5, 5, 5}}, // 46 s made 246 s long
        {5, {-2, -2}},     // 82 s made 42 s long
        {5, {3, -1, 2}},   // 82 s made 122 s long
    };
    TaloPublic::RulerUnit = 5;
    for (const auto& c : cases) {
        timeline.Clear();
        int start = 0;
        for (int i = 0; i < c.pictures; ++i) {
            if (i > 0) start = Put('T', start, 8000)->EndTime;
            start = Put('P', start, 10000)->EndTime;
        }
        timeline.PackTrack1();
        TTaloIBaseAnimate* last = timeline.Track(0).back().get();
        ASSERT_EQ(last->BoxWidth, 15);
        ASSERT_EQ(last->TimeWidth(), 1);
        const int end = last->EndTime;

        TItemMouse mouse;
        int pointer = last->BoxLeft + 14; // on the surface
        mouse.X = pointer - last->BoxLeft, mouse.Y = 5;
        last->MouseDown(TItemButton::Left, mouse);
        ASSERT_EQ(last->DragZone, zoneRight);
        mouse.Shift.ButtonHeld = true;
        mouse.Shift.Shift = true;
        int moved = 0;
        for (int step : c.steps) {
            pointer += step;
            moved += step;
            mouse.X = pointer - last->BoxLeft; // the box may have moved with the rescale
            last->MouseMove(mouse);
        }
        last->MouseUp(mouse);
        // Each item's length is rounded to the ms at each step.
        EXPECT_NEAR(timeline.Track(0).back()->EndTime, end + moved * 10000, 10) << c.pictures;
        ExpectEndToEnd(timeline.Track(0), std::to_string(c.pictures) + " pictures");
    }
    TaloPublic::RulerUnit = 1;
}

// Decorations may share their times and rows. At "10秒" a decoration of a few seconds is a pixel
// or two of time, and its box is drawn wider only up to the time of another decoration in its
// rows: one starting later cuts it there, one in other rows does not, and one whose time covers
// its whole time leaves it its own time alone.
TEST_F(Timeline, ANarrowDecorationIsDrawnWiderOnlyOverFreeRoom) {
    const struct {
        const char* name;
        int otherStart, otherLength, otherTop;
        int expectedWidth;
    } cases[] = {
        {"nothing after it", -1, 0, 0, 15},
        {"a later one in its rows", 150000, 7000, 40, 5},
        {"a later one in other rows", 150000, 7000, 80, 15},
        {"a long one over its whole time", 50000, 200000, 40, 1},
        {"one that starts with it", 100000, 7000, 40, 1},
    };
    TaloPublic::RulerUnit = 5;
    for (const auto& c : cases) {
        timeline.Clear();
        const auto add = [this](int start, int length, int top) {
            auto item = std::make_unique<TTaloIAnimate>(&timeline);
            item->SetHeight(TTrackGeometry::DecorationHeight);
            item->SetTop(top);
            item->SetStart(start);
            item->SetLength(length);
            return &timeline.AppendItem(4, std::move(item));
        };
        TTaloIBaseAnimate* narrow = add(100000, 7000, 30);
        if (c.otherStart >= 0) add(c.otherStart, c.otherLength, c.otherTop);
        timeline.OrderTrack4();
        EXPECT_EQ(narrow->BoxWidth, c.expectedWidth) << c.name;
        EXPECT_EQ(narrow->Length, 7000) << c.name;
    }
    TaloPublic::RulerUnit = 1;
}

// The ruler unit is a view: at every unit a picture dropped gets 10 s, a transition 8 s and a
// decoration its preset's life (1.5 s at least), and track 1 is packed end to end.
TEST_F(Timeline, DroppedItemsKeepTheirLengthsAtEveryRulerUnit) {
    const std::string a = files.Picture("a.bmp"), b = files.Picture("b.bmp");
    files.Exchange("cut.Exc");
    const std::string petal = files.Animate("petal.Ani", 7000);
    const std::string blink = files.Animate("blink.Ani", 400);
    for (int unit : {1, 2, 3, 4, 5}) {
        TaloPublic::RulerUnit = static_cast<int16_t>(unit);
        TTaloProgramImage program{ParentWidth, ParentHeight};
        program.AddToTrack1(0, a + "\r\n" + b + "\r\n");
        program.AddToTrack1(program.SurfaceWidthPx - ParentWidth, a + "\r\n");
        program.AddDecoration(0, 30, petal + "\r\n");
        program.AddDecoration(0, 30, blink + "\r\n");
        EXPECT_EQ(Describe(program.Track(0)),
                  "P0+10000 T10000+8000 P18000+10000 T28000+8000 P36000+10000")
            << unit;
        EXPECT_EQ(Describe(program.Track(3)), "D0+7000 D0+1500") << unit;
        EXPECT_EQ(program.GetRangeEnd(), 46000) << unit;
    }
    TaloPublic::RulerUnit = 1;
}

// A program whose times are off every grid (a rescale made them so), opened and saved without
// an edit at each ruler unit, keeps every start and length; a picture dropped then packs the
// track without a gap or an overlap.
TEST_F(Timeline, AProgramOpenedAndSavedAtEveryRulerUnitKeepsItsTimes) {
    const std::string a = files.Picture("a.bmp");
    files.Exchange("cut.Exc");
    timeline.AddToTrack1(0, a + "\r\n" + a + "\r\n" + a + "\r\n");
    timeline.DragDrop(0, Track2Y(), files.Music("song.mp3") + "\r\n");
    timeline.DragDrop(123, Track4Y(), files.Animate("petal.Ani", 7000) + "\r\n");
    TTaloIBaseAnimate* last = timeline.Track(0).back().get();
    ASSERT_TRUE(timeline.RescaleTrack1(last, zoneRight, 100 - 131, 100));
    timeline.Track(1)[0]->SetStart(1234);
    const std::string saved[] = {Describe(timeline.Track(0)), Describe(timeline.Track(1)),
                                 Describe(timeline.Track(2)), Describe(timeline.Track(3))};
    ASSERT_EQ(saved[0], "P0+7152 T7152+5722 P12874+7152 T20026+5722 P25748+7152");
    TMemoryStream original;
    ASSERT_TRUE(timeline.SaveToStream(original));

    for (int unit : {1, 2, 3, 4, 5}) {
        TaloPublic::RulerUnit = static_cast<int16_t>(unit);
        TTaloProgramImage opened{ParentWidth, ParentHeight};
        original.Seek(0);
        ASSERT_TRUE(opened.LoadFromStream(original, false)) << unit;
        TMemoryStream resaved;
        ASSERT_TRUE(opened.SaveToStream(resaved)) << unit;
        TTaloProgramImage reread{ParentWidth, ParentHeight};
        resaved.Seek(0);
        ASSERT_TRUE(reread.LoadFromStream(resaved, false)) << unit;
        for (int t = 0; t < TTaloProgramImage::TrackCount; ++t)
            EXPECT_EQ(Describe(reread.Track(t)), saved[t])
                << "unit " << unit << ", track " << t + 1;

        opened.AddToTrack1(opened.SurfaceWidthPx - ParentWidth, a + "\r\n");
        const TTaloTrack& track = opened.Track(0);
        ASSERT_EQ(track.size(), 7u) << unit;
        ExpectEndToEnd(track, "unit " + std::to_string(unit));
        EXPECT_EQ(track[5]->Length, 8000) << unit;
        EXPECT_EQ(track[6]->Length, 10000) << unit;
    }
    TaloPublic::RulerUnit = 1;
}

// A project read at "10秒" is drawn as after any edit: a narrow item only over the room before
// the next item's time, and a transition whose time ends in the pixel where the next picture's
// begins nowhere, not each 15 px wide over the items after it.
TEST_F(Timeline, AProjectReadAtACoarseUnitIsDrawnWithinItsRooms) {
    Put('P', 0, 7152);
    Put('T', 7152, 5722);
    Put('P', 12874, 7152);
    Put('T', 20026, 5722);
    Put('P', 25748, 7152);
    TMemoryStream saved;
    ASSERT_TRUE(timeline.SaveToStream(saved));
    TaloPublic::RulerUnit = 5;
    TTaloProgramImage opened{ParentWidth, ParentHeight};
    saved.Seek(0);
    ASSERT_TRUE(opened.LoadFromStream(saved, false));
    std::vector<int> widths;
    for (const auto& item : opened.Track(0))
        widths.push_back(item->BoxWidth);
    EXPECT_EQ(widths, (std::vector<int>{1, 0, 1, 1, 15}));
    TaloPublic::RulerUnit = 1;
}

// A file dropped onto an item changes the program: a frame or mask re-frames a picture, a
// picture or song replaces the item's file. Each makes the program modified, so it is not lost
// without the question; a file that is not there changes nothing.
TEST_F(Timeline, EveryDropOntoAnItemMarksTheProgramModified) {
    TaloPublic::AutoAddExchange = false;
    TaloFrame::TFrameFile frame;
    frame.Window = {100, 100, 700, 500};
    const std::string mask = files.folder / "oval.Ho";
    ASSERT_TRUE(TaloFrame::SaveFrameFile(mask, frame));
    frame.Picture = timelinefixtures::Filled(80, 60, 0x00FF00);
    const std::string framed = files.folder / "gold.Hfm";
    ASSERT_TRUE(TaloFrame::SaveFrameFile(framed, frame));
    timeline.AddToTrack1(0, files.Picture("a.bmp") + "\r\n");
    timeline.DragDrop(0, Track2Y(), files.Music("song.mp3") + "\r\n");
    auto& picture = static_cast<TTaloIPhoto&>(*timeline.Track(0)[0]);
    TTaloIBaseAnimate& song = *timeline.Track(1)[0];
    const struct {
        const char* what;
        TTaloIBaseAnimate& onto;
        std::string file;
        bool modified;
    } drops[] = {
        {"a frame", picture, framed, true},
        {"a mask", picture, mask, true},
        {"another picture", picture, files.Picture("b.bmp"), true},
        {"another song", song, files.Music("other.mp3"), true},
        {"a picture that is not there", picture, files.folder / "gone.bmp", false},
    };
    for (const auto& drop : drops) {
        timeline.Modified = false;
        drop.onto.DragDrop({TItemDragSource::dsBrowser, drop.file + "\r\n", nullptr}, 1, 1);
        EXPECT_EQ(timeline.IsModified(), drop.modified) << drop.what;
    }
    EXPECT_EQ(picture.FrameFile, framed);
    EXPECT_EQ(picture.MaskFile, mask);
    EXPECT_EQ(picture.FileName, files.folder / "b.bmp");
}

TEST_F(Timeline, PicturesTheLoaderRefusesAreAddedAndNamedOnceADrop) {
    TaloPublic::AutoAddExchange = false;
    const std::string damaged = files.folder / "damaged.jpg", bomb = files.folder / "bomb.jpg";
    testpictures::WriteDamagedJpeg(damaged);
    testpictures::WriteJpegBomb(bomb);
    // Every header of a photo and none of its data: a grey picture if taken.
    const std::string headers = files.folder / "headers.jpg";
    std::ofstream(headers, std::ios::binary)
        << testpictures::HeadersOnly(testpictures::FlatJpegBytes(64, 48));
    // A phone's 64-megapixel photo is read at a reduced scale: nothing is said of it.
    const std::string a = files.folder / "phone.jpg", b = files.Picture("b.bmp");
    ASSERT_TRUE(testpictures::WriteFlatJpeg(a, 9248, 6936));
    timeline.DragDrop(0, Track1Y(),
                      a + "\r\n" + damaged + "\r\n" + b + "\r\n" + headers + "\r\n" + bomb +
                          "\r\n");
    ASSERT_EQ(timeline.Track(0).size(), 5u) << "laid down all the same";
    EXPECT_FALSE(static_cast<TTaloIPhoto&>(*timeline.Track(0)[0]).Picture.Empty());
    EXPECT_EQ(timeline.Track(0)[1]->FileName, damaged);
    EXPECT_EQ(timeline.Track(0)[3]->FileName, headers);
    EXPECT_EQ(timeline.Track(0)[4]->FileName, bomb);
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"不能读取图象文件：" + damaged + "\r\n" +
                                                        headers + "\r\n" + bomb});

    // Dropped onto a picture item, a refused picture is named as well; a good one says nothing.
    TTaloIBaseAnimate& first = *timeline.Track(0)[0];
    first.DragDrop({TItemDragSource::dsBrowser, bomb + "\r\n", nullptr}, 1, 1);
    EXPECT_EQ(first.FileName, bomb);
    first.DragDrop({TItemDragSource::dsBrowser, b + "\r\n", nullptr}, 1, 1);
    EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{"不能读取图象文件：" + damaged + "\r\n" +
                                                             headers + "\r\n" + bomb,
                                                         "不能读取图象文件：" + bomb}));
}

TEST_F(Timeline, DraggingAnItemReordersItsTrack) {
    const std::string song = files.Music("song.mp3"); // 30 s
    timeline.DragDrop(0, Track2Y(), song + "\r\n");
    timeline.DragDrop(400, Track2Y(), song + "\r\n");
    TTaloIBaseAnimate* first = timeline.Track(1)[0].get();
    timeline.Modified = false;
    // The first clip's body dragged to 50 s: it now comes second, a second after the other.
    TItemMouse mouse;
    mouse.X = 20, mouse.Y = 5;
    first->MouseDown(TItemButton::Left, mouse);
    EXPECT_EQ(timeline.Selected, first);
    mouse.X = 520;
    mouse.Shift.ButtonHeld = true;
    first->MouseMove(mouse);
    first->MouseUp(mouse);
    EXPECT_EQ(timeline.Track(1)[1].get(), first);
    EXPECT_EQ(Describe(timeline.Track(1)), "M40000+30000 M71000+30000");
    EXPECT_TRUE(timeline.Modified);
    EXPECT_EQ(timeline.GetRangeEnd(), 101000);
}

TEST_F(Timeline, MergeByStartKeepsTrackOrderOnTies) {
    timeline.AddToTrack1(0, files.Picture("a.bmp") + "\r\n");
    timeline.DragDrop(0, Track4Y(), files.Animate("petal.Ani", 7000) + "\r\n");
    timeline.DragDrop(0, Track2Y(), files.Music("song.mp3") + "\r\n");
    const auto list = timeline.MergeByStart();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], timeline.Track(0)[0].get());
    EXPECT_EQ(list[1], timeline.Track(1)[0].get());
    EXPECT_EQ(list[2], timeline.Track(3)[0].get());
}

// ---- Measuring and the play range ----

TEST_F(Timeline, RangeEndFollowsTheProgramUntilTheUserMovesIt) {
    TaloPublic::AutoAddExchange = false;
    timeline.AddToTrack1(0, files.Picture("a.bmp") + "\r\n" + files.Picture("b.bmp") + "\r\n" +
                                files.Picture("c.bmp") + "\r\n");
    EXPECT_EQ(timeline.GetRangeEnd(), 30000);
    EXPECT_EQ(timeline.SurfaceWidthPx, 300 + ParentWidth);
    EXPECT_EQ(timeline.ProgramLengthMs, 110000);

    // The user pulls the end marker 10 s back: later edits leave it while the program ends
    // after it.
    TTaloArm& arm = *timeline.Arm;
    arm.MouseDown(TTaloArm::ctEndMarker, 20);
    arm.MouseMove(TTaloArm::ctEndMarker, -80);
    EXPECT_EQ(timeline.GetRangeEnd(), 20000);
    EXPECT_TRUE(timeline.IsModified());
    timeline.AddToTrack1(0, files.Picture("d.bmp") + "\r\n");
    EXPECT_EQ(timeline.GetRangeEnd(), 20000);

    // Once the program ends at or before it, it follows the program's end again.
    for (int i = 0; i < 3; ++i)
        timeline.RecycleItem(timeline.Track(0).back().get()), timeline.AnimateTransitions();
    EXPECT_EQ(timeline.GetRangeEnd(), 10000);
    timeline.AddToTrack1(0, files.Picture("e.bmp") + "\r\n");
    EXPECT_EQ(timeline.GetRangeEnd(), 20000);

    // A marker dragged beyond the end comes back at the next edit.
    arm.MouseDown(TTaloArm::ctEndMarker, 20);
    arm.MouseMove(TTaloArm::ctEndMarker, 220);
    EXPECT_EQ(timeline.GetRangeEnd(), 40000);
    timeline.AddToTrack1(0, files.Picture("f.bmp") + "\r\n");
    EXPECT_EQ(timeline.GetRangeEnd(), 30000);
}

TEST_F(Timeline, WithoutAutomaticLengthTheRangeStaysInsideTheProgram) {
    TaloPublic::AutoProgramLength = false;
    timeline.SetCursorTime(5000);
    timeline.AddToTrack1(0, files.Picture("a.bmp") + "\r\n");
    EXPECT_LE(timeline.GetRangeEnd(), timeline.ProgramLengthMs);
    EXPECT_GE(timeline.GetCursorTime(), timeline.GetRangeStart());
    EXPECT_LE(timeline.GetCursorTime(), timeline.GetRangeEnd());
}

// ---- Deleting ----

TEST_F(Timeline, RecycledItemIsDeletedAtTheNextTick) {
    TaloPublic::AutoAddExchange = false;
    timeline.AddToTrack1(0, files.Picture("a.bmp") + "\r\n" + files.Picture("b.bmp") + "\r\n");
    TTaloIBaseAnimate* first = timeline.Track(0)[0].get();
    timeline.SetSelected(first);
    timeline.RecycleItem(first);
    EXPECT_EQ(timeline.Track(0).size(), 2u) << "not freed inside its own drag";
    timeline.Modified = false;
    timeline.AnimateTransitions();
    EXPECT_EQ(Describe(timeline.Track(0)), "P10000+10000") << "the first item keeps its start";
    EXPECT_EQ(timeline.Selected, nullptr);
    EXPECT_EQ(timeline.PendingDeletion, nullptr);
    EXPECT_TRUE(timeline.Modified);

    // An unmarked item is not deleted.
    timeline.DeleteItem(timeline.Track(0)[0].get());
    EXPECT_EQ(timeline.Track(0).size(), 1u);
}

TEST_F(Timeline, ClearingForgetsThePendingDeletion) {
    timeline.DragDrop(0, Track2Y(), files.Music("song.mp3") + "\r\n");
    timeline.RecycleItem(timeline.Track(1)[0].get());
    timeline.ClearTrack(2);
    EXPECT_EQ(timeline.PendingDeletion, nullptr);
    EXPECT_EQ(timeline.Selected, nullptr);
    timeline.AnimateTransitions(); // nothing left to delete

    timeline.AddToTrack1(0, files.Picture("a.bmp") + "\r\n");
    timeline.RecycleItem(timeline.Track(0)[0].get());
    timeline.Clear();
    EXPECT_EQ(timeline.PendingDeletion, nullptr);
    EXPECT_FALSE(timeline.IsModified());
    EXPECT_EQ(timeline.GetRangeStart(), 0);
    EXPECT_EQ(timeline.GetRangeEnd(), 0);
    timeline.AnimateTransitions();
}

TEST_F(Timeline, TimelineOnTheBinEmptiesThePickedTrack) {
    timeline.DragDrop(0, Track2Y(), files.Music("song.mp3") + "\r\n");
    timeline.AddToTrack1(0, files.Picture("a.bmp") + "\r\n");
    timeline.BackgroundMouseDown(Track2Y());
    EXPECT_EQ(timeline.PickedTrack, 2);
    EXPECT_EQ(timeline.Selected, nullptr);
    timeline.RecyclePickedTrack();
    EXPECT_TRUE(timeline.Track(1).empty());
    EXPECT_EQ(timeline.Track(0).size(), 1u);
}

// ---- Stream ----

TEST_F(Timeline, EmptyTracksAreThreeBytesEach) {
    TMemoryStream stream;
    ASSERT_TRUE(timeline.SaveToStream(stream));
    EXPECT_EQ(stream.Bytes(), timelinefixtures::EmptyTimelineBytes(0, timeline.GetRangeEnd()));
}

TEST_F(Timeline, SavedTrackLoadsBackAndSavesToTheSameBytes) {
    TaloPublic::AutoAddExchange = false;
    timeline.AddToTrack1(0, files.Picture("a.bmp") + "\r\n");
    timeline.DragDrop(0, Track2Y(), files.Music("song.mp3") + "\r\n");
    timeline.DragDrop(100, Track4Y(), files.Animate("petal.Ani", 7000) + "\r\n");
    TMemoryStream first;
    ASSERT_TRUE(timeline.SaveToStream(first));

    TTaloProgramImage loaded{ParentWidth, ParentHeight};
    first.Seek(0);
    ASSERT_TRUE(loaded.LoadFromStream(first, false));
    EXPECT_FALSE(loaded.IsModified());
    for (int t = 0; t < TTaloProgramImage::TrackCount; ++t)
        EXPECT_EQ(Describe(loaded.Track(t)), Describe(timeline.Track(t))) << "track " << t + 1;
    // Loaded again over itself, as the editor loads a project it saved: the same bytes.
    TMemoryStream second;
    ASSERT_TRUE(loaded.SaveToStream(second));
    second.Seek(0);
    ASSERT_TRUE(loaded.LoadFromStream(second, false));
    TMemoryStream third;
    ASSERT_TRUE(loaded.SaveToStream(third));
    EXPECT_EQ(second.Bytes(), third.Bytes());
    EXPECT_EQ(loaded.Track(1)[0]->BoxTop, loaded.Tracks.Track2Top + 1);
}

TEST_F(Timeline, DamagedStreamKeepsTheProgram) {
    TaloPublic::AutoAddExchange = false;
    TaloPublic::AviFrameWidth = 40; // small composed pictures: every prefix is tried
    TaloPublic::AviFrameHeight = 30;
    timelinefixtures::BuildFullProgram(files, timeline);
    // Without its composed picture file the picture's record is shorter, and reading it writes
    // no file: every prefix can be tried quickly.
    std::filesystem::remove(static_cast<TTaloIPhoto&>(*timeline.Track(0)[0]).ComposedFile);
    TMemoryStream good;
    ASSERT_TRUE(timeline.SaveToStream(good));

    TTaloProgramImage shown{ParentWidth, ParentHeight};
    shown.AddToTrack1(0, files.Picture("shown.bmp") + "\r\n");
    const std::string before = Describe(shown.Track(0));
    auto expectKept = [&](std::vector<uint8_t> bytes, const std::string& what) {
        TMemoryStream stream(std::move(bytes));
        EXPECT_FALSE(shown.LoadFromStream(stream, false)) << what;
        EXPECT_EQ(Describe(shown.Track(0)), before) << what;
        EXPECT_TRUE(shown.Track(1).empty()) << what;
        EXPECT_TRUE(shown.IsModified()) << what;
    };
    // Every prefix of the good stream.
    const std::vector<uint8_t>& bytes = good.Bytes();
    for (size_t n = 0; n < bytes.size(); ++n)
        expectKept({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)},
                   "prefix " + std::to_string(n));
    // An unknown type code, a music item on track 1, a negative and a huge count.
    const struct {
        size_t offset;
        std::vector<uint8_t> patch;
        const char* what;
    } patches[] = {
        {3, {7, 0}, "type code 7"},    {3, {3, 0}, "a music item on track 1"},
        {1, {0xFF, 0xFF}, "count -1"}, {1, {0xFF, 0x7F}, "count 32767"},
        {0, {2}, "presence byte 2"},
    };
    for (const auto& p : patches) {
        std::vector<uint8_t> damaged = bytes;
        std::copy(p.patch.begin(), p.patch.end(), damaged.begin() + p.offset);
        expectKept(damaged, p.what);
    }
}

// The pictures of a drop are composed side by side: each item's picture, window and composed
// file are what the item composes alone, and each picture got a frame of its orientation. The
// drop spans two batches of decoded pictures; a damaged picture is left out as before.
TEST_F(Timeline, DroppedPicturesComposeAsEachAlone) {
    const auto frameFile = [&](const std::string& name, ZonFiles::TRect window, uint32_t colour) {
        TaloFrame::TFrameFile frame;
        frame.Window = window;
        for (size_t i = 0; i < frame.Mask.size(); ++i)
            frame.Mask[i] = uint8_t(i * 7 % 256); // the frame shows through in varying shares
        frame.Picture = timelinefixtures::Filled(80, 60, colour);
        const std::string path = files.folder / name;
        EXPECT_TRUE(TaloFrame::SaveFrameFile(path, frame));
        return path;
    };
    const std::string wide = frameFile("wide.Hfm", {100, 80, 700, 520}, 0x00FF00);
    const std::string tall = frameFile("tall.Sfm", {250, 20, 550, 580}, 0xFF00FF);
    TaloPublic::FrameListH = {wide};
    TaloPublic::FrameListS = {tall};
    TaloPublic::AutoAddForm = true;
    TaloPublic::AutoAddExchange = false;

    const struct {
        int width, height;
        const char* format;
    } sizes[] = {{1800, 1200, "JPG"}, {600, 900, "JPG"},  {1000, 1000, "JPG"},
                 {640, 480, "BMP"},   {1024, 768, "JPG"}, {200, 300, "BMP"}};
    std::string drop;
    for (int i = 0; i < 18; ++i) {
        const auto& size = sizes[i % std::size(sizes)];
        const std::string path =
            files.folder / ("photo" + std::to_string(i) + "." +
                            (std::string(size.format) == "BMP" ? "bmp" : "jpg"));
        testpictures::WriteWithQt(testpictures::Quadrants(size.width, size.height), path,
                                  size.format);
        drop += path + "\r\n";
        if (i == 9) {
            const std::string damaged = files.folder / "damaged.jpg";
            std::ofstream(damaged, std::ios::binary) << "\xFF\xD8\xFF\xE0 not a picture";
            drop += damaged + "\r\n";
        }
    }
    timeline.AddToTrack1(0, drop);
    TaloPublic::FrameListH.clear();
    TaloPublic::FrameListS.clear();

    ASSERT_EQ(timeline.Track(0).size(), 19u); // the damaged one is laid down, without a picture
    int composed = 0;
    for (const auto& item : timeline.Track(0)) {
        auto& photo = static_cast<TTaloIPhoto&>(*item);
        if (photo.Picture.Empty()) {
            EXPECT_NE(photo.FileName.find("damaged"), std::string::npos) << photo.FileName;
            continue;
        }
        ++composed;
        EXPECT_EQ(photo.FrameFile, photo.Landscape ? wide : tall) << photo.FileName;
        talo::TBitmap stored;
        ASSERT_TRUE(ZonFiles::LoadBmpFile(photo.ComposedFile, stored)) << photo.FileName;
        EXPECT_EQ(stored, photo.Picture) << photo.FileName;
        const talo::TBitmap sideBySide = photo.Picture;
        const ZonFiles::TRect window = photo.Window;
        ASSERT_TRUE(photo.Compose(false, false)); // alone, on the editor's mixer
        EXPECT_EQ(photo.Window, window) << photo.FileName;
        EXPECT_TRUE(photo.Picture == sideBySide) << photo.FileName;
    }
    EXPECT_EQ(composed, 18);
}

// ---- The picture's window in the preview ----

TEST_F(Timeline, PreviewDragSetsTheWindowAndComposesAgain) {
    TaloPublic::AutoAddExchange = false;
    timeline.AddToTrack1(0, files.Picture("a.bmp") + "\r\n");
    auto* photo = timeline.PreviewPhoto();
    ASSERT_NE(photo, nullptr);
    ASSERT_EQ(photo->Picture.Width(), 352);
    photo->Window = {100, 100, 500, 400};
    timeline.Modified = false;
    // The preview control is twice the picture's size; the window's left edge (x 44 in the
    // picture) dragged 20 picture pixels to the right.
    timeline.PreviewMouseDown(true, 44 * 2, 200, 704, 576);
    EXPECT_EQ(timeline.PreviewMouseMove(64 * 2, 200, 704, 576), whLeft);
    timeline.PreviewMouseUp();
    EXPECT_EQ(photo->UserWindow, 1);
    EXPECT_NEAR(photo->Window.Left, 145, 2);
    EXPECT_GT(photo->Window.Top, 100);
    EXPECT_LT(photo->Window.Bottom, 400);
    EXPECT_TRUE(timeline.Modified);

    // Dragged past the opposite edge: the stored window stays ordered and usable.
    timeline.PreviewMouseDown(true, photo->Window.Left * 352 / 800 * 2, 200, 704, 576);
    timeline.PreviewMouseMove(700, 200, 704, 576);
    timeline.PreviewMouseUp();
    EXPECT_LT(photo->Window.Left, photo->Window.Right);
    EXPECT_LT(photo->Window.Top, photo->Window.Bottom);
    EXPECT_GE(photo->Window.Width(), MinWindowSide);
    timeline.PreviewMouseDown(false, 300, 300, 704, 576);
    timeline.PreviewMouseMove(300, 200, 704, 576);
    timeline.PreviewMouseUp();
    EXPECT_GE(photo->Window.Height(), MinWindowSide);
}

TEST_F(Timeline, PreviewEditsOnlyPictures) {
    timeline.DragDrop(0, Track2Y(), files.Music("song.mp3") + "\r\n");
    EXPECT_EQ(timeline.PreviewPhoto(), nullptr);
    timeline.PreviewMouseDown(true, 10, 10, 100, 100);
    EXPECT_EQ(timeline.PreviewMouseMove(20, 10, 100, 100), whNone);
    timeline.PreviewMouseUp();
}

} // namespace
