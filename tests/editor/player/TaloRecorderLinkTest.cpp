#include "TaloRecorderLink.h"

#include "Clock.h"
#include "MakingFixtures.h"
#include "TaloBaseInterfaceAnimate.h"
#include "TaloBaseInterfacePhoto.h"
#include "TaloVideoRecorderSource.h"
#include "TransitionPictures.h"
#include "VideoFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

using namespace transitionpictures;

class TThreePictures : public ITaloPlayProgram {
public:
    std::vector<TTaloIBaseAnimate*> MergeByStart() const override {
        std::vector<TTaloIBaseAnimate*> items;
        for (const auto& item : Items)
            items.push_back(item.get());
        return items;
    }
    int GetRangeStart() const override { return 0; }
    int GetRangeEnd() const override { return 3000; }
    int GetCursorTime() const override { return 0; }
    void SetCursorTime(int) override {}
    std::vector<std::unique_ptr<TTaloIPhoto>> Items;
};

QImage Solid(QRgb colour) {
    QImage image(352, 288, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(TTaloRecorderLink, MakesAMovieOfThreePictures) {
    const auto registry = std::filesystem::temp_directory_path() /
                          ("talo-player-" + std::to_string(::getpid()) + ".json");
    ::setenv("TALO_REGISTRY", registry.c_str(), 1);
    const auto movie = std::filesystem::temp_directory_path() /
                       ("talo-player-" + std::to_string(::getpid()) + ".mpg");
    TFrameSize frame(352, 288);
    TaloPublic::MakeWidth = 352, TaloPublic::MakeHeight = 288;
    TaloPublic::AviFrameRate = 25;
    TaloPublic::UseBackPicture = false;
    testpictures::TTempFolder folder;
    const QRgb colours[3] = {qRgb(220, 30, 30), qRgb(30, 30, 220), qRgb(30, 200, 30)};
    TThreePictures program;
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_unique<TTaloIPhoto>(nullptr);
        item->Kind = TTaloIPhoto::kindPicture;
        item->ComposedFile = WriteBmp(folder, "p" + std::to_string(i) + ".bmp", Solid(colours[i]));
        item->StartTime = i * 1000, item->Length = 1000, item->EndTime = (i + 1) * 1000;
        program.Items.push_back(std::move(item));
    }
    auto dx8 = MakeSoftwareDx8();
    ASSERT_TRUE(dx8->Ready);
    int frames = 0;
    {
        TTaloDemoer player(dx8.get(), &program, MediaLibraryRecorders());
        player.SetMaking(true);
        player.SetOutputFile(movie.string());
        ASSERT_TRUE(player.Start());
        while (player.Running() && frames < 200) {
            player.Tick();
            ++frames;
        }
        EXPECT_EQ(player.TakeResultText(), std::string(TaloRunText::MovieMade) + movie.string());
    }
    // The run ends at the range end (75 frames), on a whole group of pictures.
    EXPECT_GE(frames, 75);
    EXPECT_LT(frames, 100);
    EXPECT_EQ(frames % std::max<int>(TaloPublic::GopSize, 1), 0);
    const fixtures::TMovieProbe probe = fixtures::ProbeMovie(movie.string());
    ASSERT_EQ(probe.Error, "");
    ASSERT_EQ(int(probe.Pictures.size()), frames);
    // Frame n shows the program at n × 40 ms: picture 1 before 1 s, 2 before 2 s, 3 after.
    const struct {
        int frame, picture;
    } samples[] = {{0, 0}, {12, 0}, {24, 0}, {25, 1}, {40, 1}, {49, 1}, {50, 2}, {74, 2}};
    for (const auto& s : samples) {
        const QRgb p = probe.Pictures[size_t(s.frame)].pixel(176, 144);
        const QRgb e = colours[s.picture];
        EXPECT_NEAR(qRed(p), qRed(e), 40) << "frame " << s.frame;
        EXPECT_NEAR(qGreen(p), qGreen(e), 40) << "frame " << s.frame;
        EXPECT_NEAR(qBlue(p), qBlue(e), 40) << "frame " << s.frame;
        if (::testing::Test::HasFailure())
            fixtures::SavePictureOnFailure(probe.Pictures[size_t(s.frame)],
                                           "player-movie-" + std::to_string(s.frame));
    }
    std::filesystem::remove(movie);
    ::unsetenv("TALO_REGISTRY");
    std::filesystem::remove(registry);
}

} // namespace

namespace {

// The index a picture of the indexed clips shows, read from a movie frame.
int MovieFrameIndex(const QImage& picture) {
    const QImage upright = picture.convertToFormat(QImage::Format_BGR888);
    std::vector<uint8_t> rows;
    for (int y = upright.height() - 1; y >= 0; --y)
        rows.insert(rows.end(), upright.constScanLine(y),
                    upright.constScanLine(y) + upright.width() * 3);
    return fixtures::ReadPictureIndex(rows.data(), upright.width(), upright.height());
}

TEST(TTaloRecorderLink, AFasterVideoClipKeepsItsTimeInAMovie) {
    const auto registry = std::filesystem::temp_directory_path() /
                          ("talo-player-video-" + std::to_string(::getpid()) + ".json");
    ::setenv("TALO_REGISTRY", registry.c_str(), 1);
    const auto movie = std::filesystem::temp_directory_path() /
                       ("talo-player-video-" + std::to_string(::getpid()) + ".mpg");
    TFrameSize frame(352, 288);
    TaloPublic::MakeWidth = 352, TaloPublic::MakeHeight = 288;
    TaloPublic::AviFrameRate = 25;
    TaloPublic::UseBackPicture = false;
    testpictures::TTempFolder folder;
    const std::string clip = folder / "clip.mpg";
    ASSERT_EQ(
        fixtures::WriteIndexedClip(clip, {.Width = 352, .Height = 288, .Rate = 30, .Frames = 90}),
        "");
    InstallVideoRecorderSource();
    TThreePictures program;
    auto item = std::make_unique<TTaloIPhoto>(nullptr);
    item->Kind = TTaloIPhoto::kindVideo;
    item->FileName = clip;
    item->StartTime = 0, item->Length = 3000, item->EndTime = 3000;
    item->InPoint = 0, item->OutPoint = 3000, item->ClipLength = 3000;
    program.Items.push_back(std::move(item));
    auto dx8 = MakeSoftwareDx8();
    ASSERT_TRUE(dx8->Ready);
    int frames = 0;
    {
        TTaloDemoer player(dx8.get(), &program, MediaLibraryRecorders());
        player.SetMaking(true);
        player.SetOutputFile(movie.string());
        ASSERT_TRUE(player.Start());
        while (player.Running() && frames < 200) {
            player.Tick();
            ++frames;
        }
    }
    SetVideoSourceFactory(nullptr);
    const fixtures::TMovieProbe probe = fixtures::ProbeMovie(movie.string());
    ASSERT_EQ(probe.Error, "");
    ASSERT_GE(int(probe.Pictures.size()), 75);
    // Movie frame n (at n × 40 ms) shows the clip's picture of that time, at 30 a second.
    int last = -1;
    for (int n = 0; n < 75; ++n) {
        const int index = MovieFrameIndex(probe.Pictures[size_t(n)]);
        const int due = n * 40 * 30 / 1000;
        EXPECT_TRUE(index == due || index == due - 1) << "frame " << n << " shows " << index;
        EXPECT_GE(index, last) << "frame " << n;
        last = std::max(last, index);
        if (::testing::Test::HasFailure()) {
            fixtures::SavePictureOnFailure(probe.Pictures[size_t(n)],
                                           "player-video-" + std::to_string(n));
            break;
        }
    }
    std::filesystem::remove(movie);
    ::unsetenv("TALO_REGISTRY");
    std::filesystem::remove(registry);
}

} // namespace

namespace {

// Items of any kind, in the order given.
class TItems : public ITaloPlayProgram {
public:
    std::vector<TTaloIBaseAnimate*> MergeByStart() const override {
        std::vector<TTaloIBaseAnimate*> items;
        for (const auto& item : Items)
            items.push_back(item.get());
        return items;
    }
    int GetRangeStart() const override { return 0; }
    int GetRangeEnd() const override { return RangeEnd; }
    int GetCursorTime() const override { return 0; }
    void SetCursorTime(int) override {}
    template <class T> T& Add(int start, int length) {
        auto item = std::make_unique<T>(nullptr);
        item->StartTime = start, item->Length = length, item->EndTime = start + length;
        T& added = *item;
        Items.push_back(std::move(item));
        return added;
    }
    std::vector<std::unique_ptr<TTaloIBaseAnimate>> Items;
    int RangeEnd = 3000;
};

// The middle column of the blue pixels of a row band; -1 without any.
double BlueCentre(const QImage& picture) {
    int left = picture.width(), right = -1;
    for (int y = 100; y < 188; ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qBlue(p) > qRed(p) + 60) left = std::min(left, x), right = std::max(right, x);
        }
    return right < 0 ? -1 : (left + right) / 2.0;
}

TEST(TTaloRecorderLink, AFlyingPictureMovesBetweenItsKeyFramesInAMovie) {
    const auto registry = std::filesystem::temp_directory_path() /
                          ("talo-player-fly-" + std::to_string(::getpid()) + ".json");
    ::setenv("TALO_REGISTRY", registry.c_str(), 1);
    const auto movie = std::filesystem::temp_directory_path() /
                       ("talo-player-fly-" + std::to_string(::getpid()) + ".mpg");
    TFrameSize frame(352, 288);
    TaloPublic::MakeWidth = 352, TaloPublic::MakeHeight = 288;
    TaloPublic::AviFrameRate = 25;
    TaloPublic::UseBackPicture = false;
    testpictures::TTempFolder folder;
    TItems program;
    TTaloIPhoto& back = program.Add<TTaloIPhoto>(0, 3000);
    back.Kind = TTaloIPhoto::kindPicture;
    back.ComposedFile = WriteBmp(folder, "red.bmp", Solid(qRgb(220, 30, 30)));
    TTaloIAnimate& flying = program.Add<TTaloIAnimate>(0, 3000);
    flying.AnimatePar->DecorationType = 36;
    TaloAnimate::TTaloFlyBmpData& data = flying.FlyBmpData.emplace();
    QImage blue(64, 48, QImage::Format_RGB32);
    blue.fill(qRgb(30, 30, 220));
    data.FlyFile = WriteBmp(folder, "blue.bmp", blue);
    TaloAnimate::FlyKeyFrame from, to;
    from.PosX = -20, to.PosX = 20;
    from.ScaleX = from.ScaleY = to.ScaleX = to.ScaleY = 1;
    to.KeyTime = 3000;
    data.KeyFrames = {from, to};
    auto dx8 = MakeSoftwareDx8();
    ASSERT_TRUE(dx8->Ready);
    {
        TTaloDemoer player(dx8.get(), &program, MediaLibraryRecorders());
        player.SetMaking(true);
        player.SetOutputFile(movie.string());
        ASSERT_TRUE(player.Start());
        for (int frames = 0; player.Running() && frames < 200; ++frames)
            player.Tick();
        EXPECT_EQ(player.TakeResultText(), std::string(TaloRunText::MovieMade) + movie.string());
    }
    const fixtures::TMovieProbe probe = fixtures::ProbeMovie(movie.string());
    ASSERT_EQ(probe.Error, "");
    ASSERT_GE(probe.Pictures.size(), 75u);
    // 20 units at depth 100 are 20 / (100 × tan(π/8) × 352 / 288) of half the frame's width.
    const double pixelsPerUnit = 176 / (100 * std::tan(3.14159265 / 8) * 352 / 288);
    for (int n : {1, 19, 37, 56, 74}) {
        const double x = -20 + 40.0 * n * 40 / 3000;
        EXPECT_NEAR(BlueCentre(probe.Pictures[size_t(n)]), 176 + x * pixelsPerUnit, 4)
            << "frame " << n;
        if (::testing::Test::HasFailure()) {
            fixtures::SavePictureOnFailure(probe.Pictures[size_t(n)],
                                           "player-fly-" + std::to_string(n));
            break;
        }
    }
    std::filesystem::remove(movie);
    ::unsetenv("TALO_REGISTRY");
    std::filesystem::remove(registry);
}

} // namespace
