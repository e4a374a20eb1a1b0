// The whole catalogue of transitions through the facade, as the player and the preview use it:
// every family and kind pair on the software device with the surface pictures of the program
// folder starts with the first picture, ends with the second and draws a frame that depends on
// the progress alone.
#include "TaloExchange.h"
#include "TransitionPictures.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace transitionpictures;

constexpr float W = 66, H = 66 / 1.2222222f;

// 0 kind 1; 1 kinds 0 to 44; 6 kinds 1 to 30; 7 kinds 1 to 35; 8 kinds 1 and 2.
std::vector<std::pair<int, int>> AllPairs() {
    std::vector<std::pair<int, int>> pairs{{0, 1}};
    const int ranges[][3] = {{1, 0, 44}, {6, 1, 30}, {7, 1, 35}, {8, 1, 2}};
    for (const auto& r : ranges)
        for (int kind = r[1]; kind <= r[2]; ++kind)
            pairs.push_back({r[0], kind});
    return pairs;
}

// A pair whose end states differ from the rule, and why.
struct TException {
    int family, kind;
    double endShare; // the least share of the second picture at 1
    const char* reason;
};
const TException Exceptions[] = {
    {7, 25, 0.8,
     "the walk through the double door ends with the second picture centred at about 92 % of "
     "the view height, the room around it"},
};

struct TWorkDirectory {
    TWorkDirectory() : old(TaloPublic::WorkDirectory) {
        TaloPublic::WorkDirectory = TALO_PROGRAM_DIR;
    }
    ~TWorkDirectory() { TaloPublic::WorkDirectory = old; }
    std::string old;
};

TEST(TransitionCatalogue, EveryPairStartsWithTheFirstPictureAndEndsWithTheSecond) {
    TWorkDirectory programFolder;
    TaloPublic::FillRandomTable(3);
    TTwoPictures pictures(MakeSoftwareDx8());
    ASSERT_TRUE(pictures.dx8->Ready);
    pictures.dx8->ClearColor = 0xFF00FF00;
    int played = 0;
    for (const auto& [family, kind] : AllPairs()) {
        const std::string name = "family" + std::to_string(family) + "-kind" + std::to_string(kind);
        SCOPED_TRACE(name);
        TaloPublic::TTaloExchangeParameter parameter; // the dialog's values for a new item
        parameter.Family = int16_t(family), parameter.Kind = int16_t(kind);
        parameter.Columns = 20, parameter.Rows = 15, parameter.Spread = 15;
        parameter.Variant = 1, parameter.Pattern = 0;
        TTaloExchange exchange(pictures.dx8.get(), pictures.first.get(), pictures.second.get(),
                               parameter, 66, W, H, false);
        ASSERT_TRUE(exchange.Engine || exchange.Engine1);
        ++played;
        auto frameAt = [&](float p) {
            EXPECT_TRUE(pictures.dx8->BeginFrame());
            exchange.Render(p);
            pictures.dx8->EndScene();
            return pictures.dx8->Device->FrameImage();
        };
        double endShare = 0.98;
        for (const TException& e : Exceptions)
            if (e.family == family && e.kind == kind) endShare = e.endShare;
        ExpectShows(frameAt(0), picFirst, name + "-p0");
        ExpectShows(frameAt(1), picSecond, name + "-p1", endShare);
        ExpectFrameDependsOnProgressAlone(frameAt);
    }
    EXPECT_EQ(played, 113);
}

// The kinds whose world scales the pieces (family 6 kinds 29 and 30, the pyramid shrinking)
// or whose kernel stretches the normals (family 1 kinds 20 and 22, their revolve run on to
// twice its shape) keep the highlight to its strength: between two pictures without white, no
// pixel turns full white at any stage while the outgoing picture shows.
TEST(TransitionCatalogue, FacesKeepTheirPicturesColoursThroughout) {
    TFrameSize frame(352, 288);
    testpictures::TTempFolder folder;
    auto plain = [&](const std::string& name, QRgb colour) {
        QImage image(352, 288, QImage::Format_RGB32);
        image.fill(colour);
        return WriteBmp(folder, name, image);
    };
    auto dx8 = MakeSoftwareDx8();
    ASSERT_TRUE(dx8->Ready);
    dx8->ClearColor = 0xFF000000;
    TTaloExchangeTexture first(dx8.get(), plain("first.bmp", qRgb(150, 60, 30)));
    TTaloExchangeTexture second(dx8.get(), plain("second.bmp", qRgb(30, 60, 150)));
    TaloPublic::FillRandomTable(3);
    for (const auto& [family, kind] : {std::pair{1, 20}, {1, 22}, {6, 29}, {6, 30}}) {
        const std::string name = "family" + std::to_string(family) + "-kind" + std::to_string(kind);
        TaloPublic::TTaloExchangeParameter parameter;
        parameter.Family = int16_t(family), parameter.Kind = int16_t(kind);
        parameter.Columns = 20, parameter.Rows = 15, parameter.Spread = 15;
        TTaloExchange exchange(dx8.get(), &first, &second, parameter, 66, W, H, false);
        int outgoing = 0;
        for (int tenth = 1; tenth <= 9; ++tenth) {
            ASSERT_TRUE(dx8->BeginFrame());
            EXPECT_EQ(exchange.Render(tenth / 10.0f), 1);
            dx8->EndScene();
            const QImage shown = dx8->Device->FrameImage();
            int white = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QRgb p = shown.pixel(x, y);
                    white += qRed(p) >= 250 && qGreen(p) >= 250 && qBlue(p) >= 250;
                    outgoing += IsFirst(p);
                }
            EXPECT_EQ(white, 0) << name << " at " << tenth / 10.0f;
        }
        EXPECT_GT(outgoing, 10000) << name;
    }
}

} // namespace
