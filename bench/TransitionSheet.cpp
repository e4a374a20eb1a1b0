// The contact sheet of one transition family for review: every kind of the family at progress
// 0, 0.25, 0.5, 0.75 and 1 on the software device, between a red first picture and a blue
// second one (each with a light block at its top left, so a mirrored or upside-down picture
// shows), one labelled row per kind, written as "TransitionSheet-family<N>.png". With "all" in
// place of the family, every family and kind pair on one sheet in smaller cells, written as
// "TransitionSheet-all.png".
//   TransitionSheet FAMILY|all [OUTPUT_FOLDER]
#include "BmpFile.h"
#include "TaloExchange.h"
#include "TaloExchangeTexture.h"
#include "TaloPublic.h"
#include "ZonFiles.h"
#include "kvDx8.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kFrameWidth = 352, kFrameHeight = 288;
constexpr int kLabelWidth = 90;
constexpr int kFamilies[] = {0, 1, 6, 7, 8};
const float kProgress[] = {0, 0.25f, 0.5f, 0.75f, 1};

// The kinds of a family: 0 one; 1 0 to 44; 6 1 to 30; 7 1 to 35; 8 1 and 2.
std::vector<int> KindsOf(int family) {
    auto range = [](int first, int last) {
        std::vector<int> kinds;
        for (int k = first; k <= last; ++k)
            kinds.push_back(k);
        return kinds;
    };
    switch (family) {
    case 0:
        return {1};
    case 1:
        return range(0, 44);
    case 6:
        return range(1, 30);
    case 7:
        return range(1, 35);
    case 8:
        return range(1, 2);
    default:
        return {};
    }
}

QImage SamplePicture(bool first) {
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
    image.fill(first ? qRgb(220, 0, 0) : qRgb(0, 0, 220));
    QPainter painter(&image);
    painter.fillRect(0, 0, kFrameWidth / 4, kFrameHeight / 4,
                     first ? qRgb(255, 255, 0) : qRgb(255, 255, 255));
    painter.setPen(QPen(QColor(255, 255, 255, 120), 1));
    for (int x = 0; x < kFrameWidth; x += 22)
        painter.drawLine(x, 0, x, kFrameHeight);
    for (int y = 0; y < kFrameHeight; y += 18)
        painter.drawLine(0, y, kFrameWidth, y);
    return image;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FAMILY [OUTPUT_FOLDER]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const bool all = std::string(argv[1]) == "all";
    const std::string folder = argc > 2 ? argv[2] : ".";
    // The rows of the sheet: (family, kind).
    std::vector<std::pair<int, int>> rows;
    for (int family : kFamilies)
        if (all || family == std::atoi(argv[1]))
            for (int kind : KindsOf(family))
                rows.push_back({family, kind});
    if (rows.empty()) {
        std::fprintf(stderr, "family %s has no kinds\n", argv[1]);
        return 2;
    }
    const int cellWidth = all ? 88 : 176, cellHeight = all ? 72 : 144;

    TaloPublic::AviFrameWidth = kFrameWidth;
    TaloPublic::AviFrameHeight = kFrameHeight;
    TaloPublic::FillRandomTable(1);
    // The scene transitions take their surface pictures from the built program folder.
    TaloPublic::WorkDirectory = TALO_PROGRAM_DIR;
    TkvDx8 dx8(nullptr, false, kFrameWidth, kFrameHeight, 0, 0, false, true);
    if (!dx8.Ready) {
        std::fprintf(stderr, "no software device\n");
        return 1;
    }
    dx8.ClearColor = 0xFF00FF00;
    QTemporaryDir pictures;
    const std::string firstPath = pictures.filePath("first.bmp").toStdString();
    const std::string secondPath = pictures.filePath("second.bmp").toStdString();
    if (!ZonFiles::SaveBmpFile(firstPath, talo::TBitmap::FromImage(SamplePicture(true))) ||
        !ZonFiles::SaveBmpFile(secondPath, talo::TBitmap::FromImage(SamplePicture(false)))) {
        std::fprintf(stderr, "cannot write the sample pictures\n");
        return 1;
    }
    TTaloExchangeTexture first(&dx8, firstPath), second(&dx8, secondPath);

    const int columns = int(std::size(kProgress));
    QImage sheet(kLabelWidth + columns * cellWidth, int(rows.size()) * cellHeight,
                 QImage::Format_RGB32);
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    painter.setPen(Qt::white);
    for (size_t row = 0; row < rows.size(); ++row) {
        const auto [family, kind] = rows[row];
        TaloPublic::TTaloExchangeParameter parameter; // the dialog's values for a new item
        parameter.Family = int16_t(family);
        parameter.Kind = int16_t(kind);
        parameter.Columns = 20, parameter.Rows = 15, parameter.Spread = 15;
        parameter.Variant = 1, parameter.Pattern = 0;
        TTaloExchange exchange(&dx8, &first, &second, parameter, 66, 66,
                               66 / TaloPublic::ViewAspect, false);
        const int top = int(row) * cellHeight;
        painter.drawText(QRect(4, top, kLabelWidth - 8, cellHeight), Qt::AlignVCenter,
                         QString("family %1\nkind %2").arg(family).arg(kind));
        for (int c = 0; c < columns; ++c) {
            dx8.BeginFrame();
            exchange.Render(kProgress[c]);
            dx8.EndScene();
            const QImage frame = dx8.Device->FrameImage().scaled(
                cellWidth, cellHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            painter.drawImage(kLabelWidth + c * cellWidth, top, frame);
        }
    }
    painter.end();
    const std::string path = folder + "/TransitionSheet-" +
                             (all ? std::string("all") : "family" + std::string(argv[1])) + ".png";
    if (!sheet.save(QString::fromStdString(path))) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
}
