#include "TaloRecorderLink.h"

#include "Clock.h"
#include "FakeProgram.h"
#include "HelpConventions.h"
#include "MakingFixtures.h"
#include "ScopedRegistry.h"
#include "TaloBaseInterfaceAnimate.h"
#include "TaloBaseInterfacePhoto.h"
#include "TaloMixer.h"
#include "TaloVideoRecorderSource.h"
#include "TransitionPictures.h"
#include "VideoFixtures.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace transitionpictures;

QImage Solid(QRgb colour, int width = 352, int height = 288) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A movie made through the media library at 352 × 288 (or another size) and 25 frames a second,
// with a registry of its own; the movie and the registry are in the run's folder, removed
// afterwards.
struct TMovieRun {
    explicit TMovieRun(const std::string& tag, int width = 352, int height = 288)
        : folder(tag), frame(width, height) {
        TaloPublic::MakeWidth = width, TaloPublic::MakeHeight = height;
        TaloPublic::AviFrameRate = 25;
        TaloPublic::UseBackPicture = false;
    }
    // Makes the program's movie on the software device (at most 200 frames); the frames made.
    int Make(ITaloPlayProgram& program) {
        auto dx8 = MakeSoftwareDx8(TaloPublic::AviFrameWidth, TaloPublic::AviFrameHeight);
        EXPECT_TRUE(dx8->Ready);
        if (!dx8->Ready) return 0;
        TTaloDemoer player(dx8.get(), &program, MediaLibraryRecorders());
        player.SetMaking(true);
        player.SetOutputFile(movie.string());
        EXPECT_TRUE(player.Start());
        int frames = 0;
        for (; player.Running() && frames < 200; ++frames)
            player.Tick();
        ResultText = player.TakeResultText();
        return frames;
    }
    testpictures::TTempFolder folder;
    testsupport::TScopedRegistry registry{folder / "registry.json"};
    const std::filesystem::path movie = folder / "movie.mpg";
    TFrameSize frame;
    std::string ResultText;
};

TaloBool AcceptingBegin(const char*, const char*, const char*, const char*, uint8_t, uint8_t,
                        int32_t, int32_t*, int32_t*, char**, int64_t*, int64_t*, int32_t, uint8_t,
                        int32_t, int32_t, int32_t, int32_t) {
    return 1;
}
TaloBool AcceptingEnd() {
    return 1;
}

// The stop limit moves to a frame's end before the frame is handed, so the library finds it
// there when the count wakes it; a frame that could not be handed takes it back.
TEST(TTaloRecorderLink, AFrameNotHandedTakesTheStopLimitBack) {
    TMovieRun run("talo-link-limit");
    TTaloRecorderLink link(nullptr, {AcceptingBegin, AcceptingEnd}); // no device: nothing handed
    ASSERT_TRUE(link.Begin(0));
    link.SetStopLimit(int64_t{10} * 10000000);
    EXPECT_EQ(TaloHelp::LoadCaller(&link.Recorder.StopLimit), 0);
    for (bool repeat : {false, true}) {
        EXPECT_FALSE(repeat ? link.RepeatFrame() : link.GrabFrame());
        EXPECT_EQ(TaloHelp::LoadCaller(&link.Recorder.StopLimit), 0) << "repeat " << repeat;
    }
    EXPECT_NE(link.ErrorText().find(kRecorderNoDevice), std::string::npos);
    link.End();
}

// The player's clock and the stop limit go by the rate the library makes the movie at: 30000/1001
// for an MPEG movie of 30 frames a second at an NTSC disc size, the setting's rate otherwise.
TEST(TTaloRecorderLink, FollowsTheRateTheMovieIsMadeAt) {
    const struct {
        const char* file;
        int width, height, rate;
        TaloHelp::TFrameRate made;
    } cases[] = {
        {"movie.mpg", 720, 480, 30, {30000, 1001}}, {"movie.MPEG", 480, 480, 30, {30000, 1001}},
        {"movie.mpg", 352, 240, 30, {30000, 1001}}, {"movie.avi", 720, 480, 30, {30, 1}},
        {"movie.mpg", 640, 480, 30, {30, 1}},       {"movie.mpg", 720, 576, 25, {25, 1}},
        {"movie.mpg", 352, 240, 29, {30000, 1001}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height) + " at " + std::to_string(c.rate));
        TMovieRun run("talo-link-rate");
        TaloPublic::AviFrameRate = c.rate;
        auto dx8 = MakeSoftwareDx8(c.width, c.height);
        ASSERT_TRUE(dx8->Ready);
        TTaloRecorderLink link(dx8.get(), {AcceptingBegin, AcceptingEnd});
        link.SetFileName(run.folder / c.file);
        EXPECT_EQ(link.FrameRate().Num * c.made.Den, c.made.Num * link.FrameRate().Den);
        ASSERT_TRUE(link.Begin(0));
        link.SetStopLimit(int64_t{10} * 10000000);
        ASSERT_TRUE(dx8->BeginFrame());
        ASSERT_TRUE(link.GrabFrame());
        dx8->EndScene();
        // The sound may be made up to the end of the frame handed.
        EXPECT_EQ(TaloHelp::LoadCaller(&link.Recorder.StopLimit),
                  TaloHelp::FrameStartUnits(1, c.made));
        TaloHelp::StoreCaller<int32_t>(&link.Recorder.ConsumedCount, 1); // taken
        link.End();
    }
}

TEST(TTaloRecorderLink, MakesAMovieOfThreePictures) {
    TMovieRun run("player");
    const QRgb colours[3] = {qRgb(220, 30, 30), qRgb(30, 30, 220), qRgb(30, 200, 30)};
    TFakeProgram program{3000};
    for (int i = 0; i < 3; ++i) {
        TTaloIPhoto& item = program.Add<TTaloIPhoto>(i * 1000, 1000);
        item.Kind = TTaloIPhoto::kindPicture;
        item.ComposedFile =
            WriteBmp(run.folder, "p" + std::to_string(i) + ".bmp", Solid(colours[i]));
    }
    const int frames = run.Make(program);
    EXPECT_EQ(run.ResultText, std::string(TaloRunText::MovieMade) + run.movie.string());
    // The run ends at the range end (75 frames), on a whole group of pictures.
    EXPECT_GE(frames, 75);
    EXPECT_LT(frames, 100);
    EXPECT_EQ(frames % std::max<int>(TaloPublic::GopSize, 1), 0);
    const fixtures::TMovieProbe probe = fixtures::ProbeMovie(run.movie.string());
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
}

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
    TMovieRun run("player-video");
    const std::string clip = run.folder / "clip.mpg";
    ASSERT_EQ(
        fixtures::WriteIndexedClip(clip, {.Width = 352, .Height = 288, .Rate = 30, .Frames = 90}),
        "");
    InstallVideoRecorderSource();
    TFakeProgram program{3000};
    TTaloIPhoto& item = program.Add<TTaloIPhoto>(0, 3000);
    item.Kind = TTaloIPhoto::kindVideo;
    item.FileName = clip;
    item.InPoint = 0, item.OutPoint = 3000, item.ClipLength = 3000;
    run.Make(program);
    SetVideoSourceFactory(nullptr);
    const fixtures::TMovieProbe probe = fixtures::ProbeMovie(run.movie.string());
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
}

// The middle column of the blue pixels of a band of rows around the middle; -1 without any.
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
    TMovieRun run("player-fly");
    TFakeProgram program{3000};
    TTaloIPhoto& back = program.Add<TTaloIPhoto>(0, 3000);
    back.Kind = TTaloIPhoto::kindPicture;
    back.ComposedFile = WriteBmp(run.folder, "red.bmp", Solid(qRgb(220, 30, 30)));
    TTaloIAnimate& flying = program.Add<TTaloIAnimate>(0, 3000);
    flying.AnimatePar->DecorationType = 36;
    TaloAnimate::TTaloFlyBmpData& data = flying.FlyBmpData.emplace();
    data.FlyFile = WriteBmp(run.folder, "blue.bmp", Solid(qRgb(30, 30, 220), 64, 48));
    TaloAnimate::FlyKeyFrame from, to;
    from.PosX = -20, to.PosX = 20;
    from.ScaleX = from.ScaleY = to.ScaleX = to.ScaleY = 1;
    to.KeyTime = 3000;
    data.KeyFrames = {from, to};
    run.Make(program);
    EXPECT_EQ(run.ResultText, std::string(TaloRunText::MovieMade) + run.movie.string());
    const fixtures::TMovieProbe probe = fixtures::ProbeMovie(run.movie.string());
    ASSERT_EQ(probe.Error, "");
    ASSERT_GE(probe.Pictures.size(), 75u);
    // 20 units at depth 100 are 20 / (100 × tan(π/8) × 352 / 288) of half the frame's width.
    const double pixelsPerUnit = 176 / (100 * std::tan(3.14159265 / 8) * 352 / 288);
    for (int n : {1, 19, 37, 56, 74}) { // frame 0 starts the picture, frame 1 the flight
        const double x = -20 + 40.0 * n * 40 / 3000;
        EXPECT_NEAR(BlueCentre(probe.Pictures[size_t(n)]), 176 + x * pixelsPerUnit, 4)
            << "frame " << n;
        if (::testing::Test::HasFailure()) {
            fixtures::SavePictureOnFailure(probe.Pictures[size_t(n)],
                                           "player-fly-" + std::to_string(n));
            break;
        }
    }
}

// A photo-like picture, soft colours with the detail in the brightness as in most photos:
// shapes with clean edges, fine lines across and down, and a little grain.
QImage PhotoPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient sky(width * 0.3, height * 0.2, std::max(width, height));
    sky.setColorAt(0, QColor::fromHsv(40, 70, 230));
    sky.setColorAt(1, QColor::fromHsv(200, 90, 80));
    painter.fillRect(image.rect(), sky);
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    painter.setPen(Qt::NoPen);
    for (int k = 0; k < 40; ++k) {
        const int grey = int(next() % 256);
        painter.setBrush(QColor(grey, grey, grey, 110));
        const int w = width / 12 + int(next() % uint32_t(width / 4));
        const int h = height / 12 + int(next() % uint32_t(height / 4));
        painter.drawEllipse(int(next() % uint32_t(width)) - w / 2,
                            int(next() % uint32_t(height)) - h / 2, w, h);
    }
    painter.setPen(QPen(QColor(40, 40, 40), 1.5));
    for (int x = 40; x < width; x += 53)
        painter.drawLine(QPointF(x, height * 0.3), QPointF(x + 20, height * 0.3 + 120));
    for (int y = 30; y < height; y += 47)
        painter.drawLine(QPointF(width * 0.6, y), QPointF(width * 0.6 + 150, y + 25));
    painter.end();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = int(next() % 5) - 2;
            const QRgb p = line[x];
            line[x] =
                qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                     std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    return image;
}

// The peak signal-to-noise ratio, in dB, of the stored brightness `stored` (8-bit Y samples)
// against the brightness of `picture` (BT.601, video range), inside a margin of `margin`
// pixels.
double LumaPsnr(const QImage& picture, const QImage& stored, int margin) {
    auto luma = [](QRgb p) {
        return 16 + 219 * (0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p)) / 255;
    };
    double sum = 0;
    for (int y = margin; y < picture.height() - margin; ++y)
        for (int x = margin; x < picture.width() - margin; ++x) {
            const double d = luma(picture.pixel(x, y)) - qGray(stored.pixel(x, y));
            sum += d * d;
        }
    const double mse = sum / ((picture.width() - 2 * margin) * (picture.height() - 2 * margin));
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

// A still photo in a DVD is as sharp as the picture the frame mixer composed of it: each pixel
// of the composed picture lands on its own pixel of the frame, with nothing between them to
// blur. Half a pixel off, the frame measures about 37 dB against the picture.
TEST(TTaloRecorderLink, AStillPhotoInADvdIsThePictureComposedOfIt) {
    TMovieRun run("player-sharp", 720, 576);
    TFakeProgram program{1000};
    TTaloIPhoto& item = program.Add<TTaloIPhoto>(0, 1000);
    {
        TFormMixer mixer;
        FormMixer = &mixer;
        const std::string oldTemp = TaloPublic::TempDirectory;
        const bool oldAutoFrame = TaloPublic::AutoAddForm;
        const auto oldBackColor = TaloPublic::BackColor;
        TaloPublic::TempDirectory = run.folder / "temp";
        TaloPublic::AutoAddForm = false;
        TaloPublic::BackColor = 0;
        item.SetFile(WriteBmp(run.folder, "photo.bmp", PhotoPicture(1024, 768)));
        FormMixer = nullptr;
        TaloPublic::TempDirectory = oldTemp;
        TaloPublic::AutoAddForm = oldAutoFrame;
        TaloPublic::BackColor = oldBackColor;
    }
    ASSERT_EQ(item.Picture.Width(), 720);
    ASSERT_EQ(item.Picture.Height(), 576);
    const QImage composed = item.Picture.ToImage();
    run.Make(program);
    const std::vector<QImage> stored = fixtures::ReadLumaPlanes(run.movie.string());
    ASSERT_GE(stored.size(), 25u) << "the movie's pictures cannot be read";
    // The making run paints the frame's outermost pixels a changing colour, which the encoder
    // spreads over the blocks along the edges: the first block of pixels is left out.
    for (size_t n = 0; n < 25; ++n) { // the photo's second at 25 frames a second
        ASSERT_EQ(stored[n].size(), composed.size());
        EXPECT_GE(LumaPsnr(composed, stored[n], 8), 40) << "frame " << n;
        if (::testing::Test::HasFailure()) {
            fixtures::SavePictureOnFailure(stored[n], "player-sharp-" + std::to_string(n));
            fixtures::SavePictureOnFailure(composed, "player-sharp-composed");
            break;
        }
    }
}

} // namespace
