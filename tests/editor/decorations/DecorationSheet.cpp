// The contact sheet of the decorations for review: every decoration type that can be built,
// with a fixed seed, at 0.5, 2, 5 and 9.5 s of a 10 s item over the background picture on the
// software device, one labelled PNG per type ("DecorationSheet-type<N>-<Name>.png").
//   decoration_sheet OUTPUT_FOLDER [TYPE ...]
#include "BmpFile.h"
#include "Paths.h"
#include "TaloAnimateTypes.h"
#include "TaloBackFace.h"
#include "TaloBaseRun.h"
#include "TaloExchangeTexture.h"
#include "TaloPublic.h"
#include "kvDx8.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFrameWidth = 352, kFrameHeight = 288, kLabelHeight = 24;
constexpr uint32_t kDuration = 10000, kStepMs = 40;
const uint32_t kSampleTimes[] = {500, 2000, 5000, 9500};
constexpr int kCount = 40;

// A picture when the program folder has no background picture: a sky over a meadow.
QImage FallbackPicture() {
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, kFrameWidth, kFrameHeight * 2 / 3, QColor(90, 150, 220));
    painter.fillRect(0, kFrameHeight * 2 / 3, kFrameWidth, kFrameHeight / 3, QColor(60, 150, 60));
    return image;
}

// Renders one type to `folder`; false when it cannot be built or written.
bool RenderType(TkvDx8& dx8, TTaloBackFace& back, const TaloAnimate::TTaloAnimateType& type,
                const std::string& folder) {
    TaloPublic::RandSeed = 20250101;
    TaloPublic::TTaloAnimatePar par;
    par.DecorationType = type.Id;
    par.Life = int32_t(kDuration);
    par.Count = kCount;
    TaloAnimate::TTaloAnimateSource source;
    source.Dx8 = &dx8;
    source.Duration = kDuration;
    source.Par = &par;
    auto decoration = TaloAnimate::CreateAnimate(source);
    if (!decoration) return false;

    const int columns = int(std::size(kSampleTimes));
    QImage sheet(columns * kFrameWidth, kLabelHeight + kFrameHeight, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    painter.setPen(Qt::white);
    // Every frame of the item is drawn, so the particles have moved as they would in a movie;
    // the frame before a sample is shortened to land on it.
    uint32_t time = 0;
    for (int column = 0; column < columns;) {
        dx8.BeginFrame();
        back.Render();
        dx8.ClearZBuffer();
        decoration->Update(time);
        dx8.EndScene();
        if (time == kSampleTimes[column]) {
            const int left = column * kFrameWidth;
            painter.drawText(
                QRect(left + 4, 0, kFrameWidth - 8, kLabelHeight), Qt::AlignVCenter,
                QString("%1 (%2)  %3 s").arg(type.Name).arg(type.Id).arg(double(time) / 1000.0));
            painter.drawImage(left, kLabelHeight, dx8.Device->FrameImage());
            ++column;
        }
        if (column < columns) time = std::min(time + kStepMs, kSampleTimes[column]);
    }
    painter.end();
    const std::string path =
        folder + "/DecorationSheet-type" + std::to_string(type.Id) + "-" + type.Name + ".png";
    if (!sheet.save(QString::fromStdString(path))) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [TYPE ...]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const std::string folder = argv[1];
    std::vector<int> wanted;
    for (int i = 2; i < argc; ++i)
        wanted.push_back(std::atoi(argv[i]));

    TaloPublic::AviFrameWidth = kFrameWidth;
    TaloPublic::AviFrameHeight = kFrameHeight;
    TaloPublic::WorkDirectory = TALO_PROGRAM_DIR;
    TaloPublic::FillRandomTable(1);
    TkvDx8 dx8(nullptr, false, kFrameWidth, kFrameHeight, 0, 0, false, true);
    if (!dx8.Ready) {
        std::fprintf(stderr, "no software device\n");
        return 1;
    }
    std::string backPhoto = std::string(TALO_PROGRAM_DIR) + "底图/AJ161.Bmp";
    if (talo::FindExistingFile(backPhoto).empty()) {
        backPhoto = folder + "/DecorationSheet-back.bmp";
        if (!ZonFiles::SaveBmpFile(backPhoto, talo::TBitmap::FromImage(FallbackPicture()))) {
            std::fprintf(stderr, "cannot write %s\n", backPhoto.c_str());
            return 1;
        }
    }
    TTaloExchangeTexture backTexture(&dx8, backPhoto);
    const float height = ViewFillingHeight(TTaloDemoer::BackPlaneSize);
    TTaloBackFace back(&dx8, &backTexture, TTaloDemoer::BackPlaneSize,
                       height * TaloPublic::ViewAspect, height, false);

    int failures = 0;
    for (int id = 1; TaloAnimate::FindAnimateType(id); ++id) {
        const TaloAnimate::TTaloAnimateType& type = *TaloAnimate::FindAnimateType(id);
        if (!type.Make) continue;
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), id) == wanted.end())
            continue;
        failures += !RenderType(dx8, back, type, folder);
    }
    return failures == 0 ? 0 : 1;
}
