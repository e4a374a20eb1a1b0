/*
 * Tests a player that loads a strip of equal frames from a preset file and steps through it, and
 * the editor item that carries such a strip in its record. WritePreset lays out a preset as a head
 * record, a 16-bit frame count, a bitmap of the frames stacked top to bottom, and for .Fni files a
 * header and a flying-picture record. The tests load those files and check the parameter, title,
 * frame count and the order of frames shown. Player and item records are written to memory streams
 * and read back, and a truncated record must leave the player with no parameter and no frames.
 */
#include "TaloExchanging.h"

#include "BmpFile.h"
#include "TaloAnimateFlyData.h"
#include "TaloAnimateText.h"
#include "TaloBaseInterfacePhoto.h"
#include "TaloPublic.h"
#include "TestApp.h"
#include "TestBytes.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

using ZonFiles::TMemoryStream;

namespace {

// A strip of `count` frames of 8 × 6, frame i filled with colour i + 1.
talo::TBitmap Strip(int count) {
    // Frames are stacked vertically, so frame i covers rows 6 × i to 6 × i + 5; with count 4 the
    // strip is 8 × 24.
    talo::TBitmap strip(8, 6 * count);
    for (int i = 0; i < count; ++i)
        for (int y = 6 * i; y < 6 * (i + 1); ++y)
            for (int x = 0; x < 8; ++x) {
                // Each pixel takes three bytes; zeroing the first two and writing i + 1 into the
                // third gives each frame the value the playback test compares with CurrentFrame +
                // 1.
                uint8_t* p = strip.ScanLine(y) + 3 * x;
                p[0] = p[1] = 0;
                p[2] = static_cast<uint8_t>(i + 1);
            }
    return strip;
}

// The head record expected back from every exchange preset the tests write.
TaloPublic::TTaloExchangeParameter Parameter() {
    TaloPublic::TTaloExchangeParameter p;
    p.Family = 7;
    p.Kind = 12;
    return p;
}

// Head record, count and strip, and for ".Fni" the header and a flying-picture record.
void WritePreset(const std::string& path, int count, bool exchangeHead, bool fni = false) {
    ZonFiles::TSafeFileWriter out(path);
    // Exchange presets start with the exchange parameter, the others with a default animation
    // parameter record.
    if (exchangeHead)
        Parameter().SaveToStream(out);
    else
        TaloPublic::TTaloAnimatePar().SaveToStream(out);
    ZonFiles::WriteInt16(out, static_cast<int16_t>(count));
    // A count of zero writes no bitmap, giving a preset with a head and count only.
    if (count > 0) ZonFiles::WriteBmp(out, Strip(count));
    if (fni) {
        TaloAnimate::WriteCreativeHeader(out, path);
        TaloAnimate::TTaloFlyBmpData().SaveToStream(out);
    }
    ASSERT_TRUE(out.Commit());
}

// Each step calls ShowNextFrame before reading CurrentFrame, so the first entry is the frame shown
// by the first call.
std::vector<int> Frames(TTaloExchanging& player, int steps) {
    std::vector<int> shown;
    for (int i = 0; i < steps; ++i) {
        player.ShowNextFrame();
        shown.push_back(player.CurrentFrame);
    }
    return shown;
}

} // namespace

// The frames bounce between the ends without repeating an end frame: four frames play 0, 1, 2, 3,
// 2, 1, 0, 1, two alternate and one never moves.
TEST(TaloExchanging, PlaysTheStripBackAndForth) {
    testpictures::TTempFolder folder;
    const struct {
        int count;
        std::vector<int> frames;
    } cases[] = {
        {1, {0, 0, 0, 0}},
        {2, {0, 1, 0, 1, 0}},
        {4, {0, 1, 2, 3, 2, 1, 0, 1}},
    };
    for (const auto& c : cases) {
        const std::string path = folder / ("s" + std::to_string(c.count) + ".Exc");
        WritePreset(path, c.count, true);
        // The target is twice the frame size in each direction, so the frame is drawn stretched 2
        // ×.
        talo::TBitmap target(16, 12);
        TTaloExchanging player(&target, {0, 0, 16, 12});
        ASSERT_TRUE(player.LoadFromFile(path));
        EXPECT_EQ(Frames(player, static_cast<int>(c.frames.size())), c.frames) << c.count;
        EXPECT_EQ(player.FrameWidth, 8);
        EXPECT_EQ(player.FrameHeight, 6);
        // the target shows the last frame, stretched
        EXPECT_EQ(target.Pixel(15, 11), static_cast<uint32_t>(player.CurrentFrame + 1));
    }
}

TEST(TaloExchanging, ReadsPresetsByTheirExtension) {
    testpictures::TTempFolder folder;
    WritePreset(folder / "a.Exc", 30, true);
    WritePreset(folder / "b.ANI", 3, false);
    WritePreset(folder / "c.Fni", 3, false, true);
    WritePreset(folder / "d.dat", 3, true);
    WritePreset(folder / "e.Exc", 0, true);

    TTaloExchanging exc(nullptr, {});
    ASSERT_TRUE(exc.LoadFromFile(folder / "a.Exc"));
    EXPECT_EQ(exc.Parameter, Parameter());
    EXPECT_EQ(exc.FrameCount, 30);
    // The title is the file name without folder or extension.
    EXPECT_EQ(exc.FileTitle, "a");

    for (const char* name : {"b.ANI", "c.Fni"}) {
        TTaloExchanging ani(nullptr, {});
        ASSERT_TRUE(ani.LoadFromFile(folder / name)) << name;
        EXPECT_FALSE(ani.Parameter) << name;
        // Three frames bounce as 0, 1, 2, 1.
        EXPECT_EQ(Frames(ani, 4), (std::vector<int>{0, 1, 2, 1})) << name;
    }

    TTaloExchanging other(nullptr, {});
    EXPECT_FALSE(other.LoadFromFile(folder / "d.dat"));
    EXPECT_FALSE(other.LoadFromFile(folder / "missing.Exc"));
    EXPECT_EQ(other.FrameCount, 0);

    TTaloExchanging empty(nullptr, {});
    ASSERT_TRUE(empty.LoadFromFile(folder / "e.Exc"));
    EXPECT_TRUE(empty.Parameter); // the parameter is read, no strip shows
    EXPECT_TRUE(empty.Strip.Empty());
    // With no strip there is nothing to save.
    EXPECT_FALSE(empty.CanSave());
}

TEST(TaloExchanging, StripRecordRoundTripsAndATruncatedOneChangesNothing) {
    testpictures::TTempFolder folder;
    WritePreset(folder / "a.Exc", 4, true);
    TTaloExchanging player(nullptr, {});
    ASSERT_TRUE(player.LoadFromFile(folder / "a.Exc"));
    TMemoryStream out;
    // The player writes its record byte for byte as the preset file it was loaded from.
    player.SaveToStream(out);
    // the record is the preset file itself
    std::vector<uint8_t> file;
    {
        ZonFiles::TStreamReader in(folder / "a.Exc");
        file.resize(static_cast<size_t>(in.Size()));
        in.Read(file.data(), file.size());
    }
    EXPECT_EQ(out.Bytes(), file);

    TTaloExchanging read(nullptr, {});
    TMemoryStream in(out.Bytes());
    ASSERT_TRUE(read.LoadFromStream(in));
    EXPECT_EQ(read.Strip, player.Strip);
    EXPECT_EQ(read.Parameter, player.Parameter);

    std::vector<uint8_t> cut = out.Bytes();
    // Dropping the last five bytes cuts into the strip bitmap at the end, so the load must fail
    // and leave the fresh player as it was.
    cut.resize(cut.size() - 5);
    TTaloExchanging damaged(nullptr, {});
    TMemoryStream cutIn(cut);
    EXPECT_FALSE(damaged.LoadFromStream(cutIn));
    EXPECT_FALSE(damaged.Parameter);
    EXPECT_EQ(damaged.FrameCount, 0);
}

// The item's record is its photo record, a byte 1 and then the strip record, and reading it back
// marks the item as an exchange.
TEST(TransitionItem, RecordCarriesTheStrip) {
    testapp::EnsureApp();
    testpictures::TTempFolder folder;
    WritePreset(folder / "a.Exc", 4, true);
    TaloPublic::TempDirectory = folder / "temp";
    TTaloIExchange item(nullptr);
    item.SetFile(folder / "a.Exc");
    ASSERT_TRUE(item.GetParameter());
    EXPECT_EQ(*item.GetParameter(), Parameter());
    EXPECT_EQ(item.Caption, "");
    EXPECT_EQ(item.NormalColor, TaloPublic::BackFaceColorExchange);
    TMemoryStream out;
    item.SaveToStream(out);

    TMemoryStream photo, strip;
    item.TTaloIPhoto::SaveToStream(photo);
    item.Strip->SaveToStream(strip);
    std::vector<uint8_t> expected = photo.Bytes();
    expected.push_back(1);
    expected.insert(expected.end(), strip.Bytes().begin(), strip.Bytes().end());
    EXPECT_EQ(out.Bytes(), expected);
    // the picture part: Kind 0, no bitmaps, empty strings, zero sound bytes
    TMemoryStream base;
    item.TTaloIBaseAnimate::SaveToStream(base);
    testbytes::TBytes b;
    // After the base record come the photo fields, all zero except the third rectangle, which
    // spans 0, 0 to 800, 600.
    b.Raw(base.Bytes()).U8(0).U8(0).I32(0).I32(0).I32(0).I32(0).U8(0).U8(0);
    b.Rect(0, 0, 0, 0).Rect(0, 0, 0, 0).Rect(0, 0, 800, 600).Str("").Str("").Str("");
    b.U8(0).U8(0).U8(0).U8(0).U8(0).U8(0);
    EXPECT_EQ(photo.Bytes(), b.Bytes());

    TTaloIExchange read(nullptr);
    TMemoryStream in(out.Bytes());
    ASSERT_TRUE(read.LoadFromStream(in));
    ASSERT_TRUE(read.GetParameter());
    EXPECT_EQ(read.Kind, TTaloIPhoto::kindExchange);
    EXPECT_EQ(read.Strip->FrameCount, 4);

    // The box size is set before Relayout, and Relayout alone leaves the strip at frame 0.
    item.BoxWidth = 60;
    item.BoxHeight = 48;
    item.Relayout(); // painting advances the strip one frame
    EXPECT_EQ(item.Strip->CurrentFrame, 0);
    item.Paint();
    EXPECT_EQ(item.Strip->CurrentFrame, 1);
}
