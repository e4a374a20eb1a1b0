// Helpers of the transition tests: the frame size, two marked test pictures written as BMP, a
// software device, a frame rendered by a transition, and the checks that a rendered frame shows
// one picture upright and unmirrored and that a frame depends on its progress alone.
#pragma once

#include "BmpFile.h"
#include "FrameSize.h"
#include "Prompt.h"
#include "TaloExchangeTexture.h"
#include "TaloPublic.h"
#include "TestPictures.h"
#include "kvDx8.h"

#include <QImage>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace transitionpictures {

using testframesize::TFrameSize;

inline std::string WriteBmp(const testpictures::TTempFolder& folder, const std::string& name,
                            const QImage& image) {
    std::string path = folder / name;
    EXPECT_TRUE(ZonFiles::SaveBmpFile(path, talo::TBitmap::FromImage(image)));
    return path;
}

enum TPicture { picFirst, picSecond };

// The first picture is red with a yellow block in its top-left corner, the second blue with a
// white one; the block shows whether a picture is upright and not mirrored.
inline QImage MarkedPicture(TPicture which, int width = 352, int height = 288) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(which == picFirst ? qRgb(220, 0, 0) : qRgb(0, 0, 220));
    const QRgb marker = which == picFirst ? qRgb(255, 255, 0) : qRgb(255, 255, 255);
    for (int y = 0; y < height / 4; ++y)
        for (int x = 0; x < width / 4; ++x)
            image.setPixel(x, y, marker);
    return image;
}

inline bool IsFirst(QRgb p) {
    return qRed(p) > qBlue(p) + 60;
}
inline bool IsSecond(QRgb p) {
    return qBlue(p) > qRed(p) + 60 || (qRed(p) > 190 && qGreen(p) > 190 && qBlue(p) > 190);
}
inline bool IsMarker(TPicture which, QRgb p) {
    return qRed(p) > 190 && qGreen(p) > 190 &&
           (which == picFirst ? qBlue(p) < 100 : qBlue(p) > 190);
}

// At least 98 % (or `share`) of the frame shows the picture, with its marker at the top left
// only.
inline void ExpectShows(const QImage& frame, TPicture which, const std::string& name,
                        double minShare = 0.98) {
    int count = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            count += which == picFirst ? IsFirst(frame.pixel(x, y)) : IsSecond(frame.pixel(x, y));
    const double share = double(count) / (frame.width() * frame.height());
    EXPECT_GE(share, minShare) << name;
    const int w = frame.width(), h = frame.height();
    EXPECT_TRUE(IsMarker(which, frame.pixel(w / 10, h / 10))) << name << ": marker top left";
    EXPECT_FALSE(IsMarker(which, frame.pixel(w - w / 10, h / 10))) << name << ": mirrored";
    EXPECT_FALSE(IsMarker(which, frame.pixel(w / 10, h - h / 10))) << name << ": upside down";
    if (::testing::Test::HasFailure()) {
        const std::string path = "failed-" + name + ".png";
        frame.save(QString::fromStdString(path));
        ADD_FAILURE() << "frame saved to " << path;
    }
}

// A device holder on the software device.
inline std::unique_ptr<TkvDx8> MakeSoftwareDx8(int width = 352, int height = 288) {
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts installed(prompts);
    return std::make_unique<TkvDx8>(nullptr, false, width, height, 0, 0, false, true);
}

// The frame `exchange` renders at `progress` on `dx8` over a green background; the transition
// answers that it drew.
template <class TExchange> QImage RenderedFrame(TkvDx8& dx8, TExchange& exchange, float progress) {
    dx8.ClearColor = 0xFF00FF00;
    EXPECT_TRUE(dx8.BeginFrame());
    EXPECT_EQ(exchange.Render(progress), 1);
    dx8.EndScene();
    return dx8.Device->FrameImage();
}

// The frame at progress 0.3 is the same drawn fresh, after 0.9 and after 0.1: a transition's
// frame depends on its progress alone. The frame at 0.3.
template <class TFrameAt> QImage ExpectFrameDependsOnProgressAlone(TFrameAt frameAt) {
    const QImage fresh = frameAt(0.3f);
    frameAt(0.9f);
    EXPECT_EQ(fresh, frameAt(0.3f)) << "after a later frame";
    frameAt(0.1f);
    EXPECT_EQ(fresh, frameAt(0.3f)) << "after an earlier frame";
    return fresh;
}

// The two marked pictures of 352 × 288 (in 512 × 512 textures) on a device, at that frame size.
struct TTwoPictures {
    explicit TTwoPictures(std::unique_ptr<TkvDx8> device)
        : frame(352, 288), dx8(std::move(device)) {
        first = std::make_unique<TTaloExchangeTexture>(
            dx8.get(), WriteBmp(folder, "first.bmp", MarkedPicture(picFirst)));
        second = std::make_unique<TTaloExchangeTexture>(
            dx8.get(), WriteBmp(folder, "second.bmp", MarkedPicture(picSecond)));
    }
    TFrameSize frame;
    testpictures::TTempFolder folder;
    std::unique_ptr<TkvDx8> dx8;
    std::unique_ptr<TTaloExchangeTexture> first, second;
};

} // namespace transitionpictures
