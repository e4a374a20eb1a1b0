// The contact sheet of the decorations for review: every decoration type that can be built,
// with a fixed seed, at 0.5, 2, 5 and 9.5 s of a 10 s item over the background picture on the
// software device, one labelled PNG per type ("DecorationSheet-type<N>-<Name>.png"). The flying
// picture flies a picture in and out with alpha transitions along three key frames (move, turn,
// scale), shown at 12 times. The subtitle (type 35) has three sheets of a two-line text at
// progress 0.1 to 0.9: every effect in the centred layout, and effect 0 in every layout and every
// fill mode ("DecorationSheet-poem-<set>.png"). The karaoke text (TYPE 0) shows the style
// dialog's sample lines at sung counts -5 to 3 and progress 0, 0.5 and 1
// ("DecorationSheet-karaoke-styles.png"), and the program folder's sample song as the player's
// karaoke overlay shows it at ten times of the song ("DecorationSheet-karaoke-song.png").
//   decoration_sheet OUTPUT_FOLDER [TYPE ...]
#include "BmpFile.h"
#include "Paths.h"
#include "SampleSong.h"
#include "TaloAnimateFlyData.h"
#include "TaloAnimateOkText.h"
#include "TaloAnimatePoem.h"
#include "TaloAnimateTypes.h"
#include "TaloBackFace.h"
#include "TaloBaseRun.h"
#include "TaloExchangeTexture.h"
#include "TaloOkDemo.h"
#include "TaloPublic.h"
#include "TextCodec.h"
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
const std::vector<uint32_t> kSampleTimes = {500, 2000, 5000, 9500};
const std::vector<uint32_t> kFlySampleTimes = {0,    500,  1000, 1500, 2500, 4000,
                                               5500, 7000, 8000, 8500, 9000, 9500};
constexpr int kCount = 40, kColumns = 4;
constexpr int kFlyType = 36;
constexpr float kPi = 3.14159265f;

// Writes a sheet and prints its path; false when it cannot be written.
bool SaveSheet(const QImage& sheet, const std::string& path) {
    if (!sheet.save(QString::fromStdString(path))) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

// A picture when the program folder has no background picture: a sky over a meadow.
QImage FallbackPicture() {
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, kFrameWidth, kFrameHeight * 2 / 3, QColor(90, 150, 220));
    painter.fillRect(0, kFrameHeight * 2 / 3, kFrameWidth, kFrameHeight / 3, QColor(60, 150, 60));
    return image;
}

// A picture flown in and out by alpha transitions of 2 s: it moves in from the upper left,
// turns on its way to the middle, and grows as it leaves to the lower right.
TaloAnimate::TTaloFlyBmpData FlyingPicture(const std::string& picture) {
    TaloAnimate::TTaloFlyBmpData data;
    data.FlyFile = picture;
    data.ComeEnabled = data.GoEnabled = 1;
    data.ComeExchange.Family = data.GoExchange.Family = 0;
    data.ComeExchange.Kind = data.GoExchange.Kind = 1;
    data.ComeTime = data.GoTime = 2000;
    TaloAnimate::FlyKeyFrame start, middle, end;
    start.PosX = -25, start.PosY = 12, start.ScaleX = start.ScaleY = 0.8f;
    middle.Yaw = kPi / 4, middle.Roll = kPi / 8, middle.ScaleX = middle.ScaleY = 1;
    middle.KeyTime = kDuration / 2;
    end.PosX = 15, end.PosY = -8, end.ScaleX = end.ScaleY = 1.8f;
    end.KeyTime = kDuration;
    data.KeyFrames = {start, middle, end};
    return data;
}

// Renders one type to `folder`; false when it cannot be built or written.
bool RenderType(TkvDx8& dx8, TTaloBackFace& back, const TaloAnimate::TTaloAnimateType& type,
                const TaloAnimate::TTaloFlyBmpData& flying, const std::string& folder) {
    TaloPublic::RandSeed = 20250101;
    TaloPublic::TTaloAnimatePar par;
    par.DecorationType = type.Id;
    par.Life = int32_t(kDuration);
    par.Count = kCount;
    TaloAnimate::TTaloAnimateSource source;
    source.Dx8 = &dx8;
    source.Duration = kDuration;
    source.Par = &par;
    source.FlyBmp = &flying;
    auto decoration = TaloAnimate::CreateAnimate(source);
    if (!decoration) return false;

    const std::vector<uint32_t>& samples = type.Id == kFlyType ? kFlySampleTimes : kSampleTimes;
    const int count = int(samples.size());
    const int columns = std::min(count, kColumns), rows = (count + columns - 1) / columns;
    QImage sheet(columns * kFrameWidth, rows * (kLabelHeight + kFrameHeight), QImage::Format_RGB32);
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    painter.setPen(Qt::white);
    // Every frame of the item is drawn, so the particles have moved as they would in a movie;
    // the frame before a sample is shortened to land on it.
    uint32_t time = 0;
    for (int sample = 0; sample < count;) {
        dx8.BeginFrame();
        back.Render();
        dx8.ClearZBuffer();
        decoration->Update(time);
        dx8.EndScene();
        if (time == samples[size_t(sample)]) {
            const int left = sample % columns * kFrameWidth;
            const int top = sample / columns * (kLabelHeight + kFrameHeight);
            painter.drawText(
                QRect(left + 4, top, kFrameWidth - 8, kLabelHeight), Qt::AlignVCenter,
                QString("%1 (%2)  %3 s").arg(type.Name).arg(type.Id).arg(double(time) / 1000.0));
            painter.drawImage(left, top + kLabelHeight, dx8.Device->FrameImage());
            ++sample;
        }
        if (sample < count) time = std::min(time + kStepMs, samples[size_t(sample)]);
    }
    painter.end();
    return SaveSheet(sheet, folder + "/DecorationSheet-type" + std::to_string(type.Id) + "-" +
                                type.Name + ".png");
}

// The picture that flies: a framed portrait-like card with a marker in its top left corner, so
// a turned or mirrored picture shows.
QImage FlyPicture() {
    QImage image(240, 180, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 240, 180, QColor(250, 240, 200));
    painter.fillRect(12, 12, 216, 156, QColor(200, 60, 40));
    painter.fillRect(12, 12, 60, 45, QColor(255, 220, 0));
    painter.setBrush(QColor(40, 90, 200));
    painter.drawEllipse(QPoint(140, 100), 50, 40);
    return image;
}

constexpr int kSubtitleType = 35;
const float kSubtitleProgress[] = {0.1f, 0.3f, 0.5f, 0.7f, 0.9f};

// One row of the subtitle sheets: its caption and the record it shows.
struct TSubtitleRow {
    QString Caption;
    TaloAnimate::TTaloPoemData Data;
};

TaloAnimate::TTaloPoemData SubtitleData(int effect, int layout, int fillMode) {
    TaloAnimate::TTaloPoemData data;
    data.PoemText = "春眠不觉晓\r\n处处闻啼鸟";
    data.MoveMode = effect;
    data.State = uint16_t(layout);
    data.Style->FontType = int16_t(fillMode);
    data.Sleep = 1000;
    data.Speed = 20;
    data.ComeMode = 0;
    data.GoMode = 3;
    return data;
}

// The rows side by side in columns of progress values, one PNG.
bool RenderSubtitles(TkvDx8& dx8, TTaloBackFace& back, const std::vector<TSubtitleRow>& rows,
                     const std::string& name, const std::string& folder) {
    const int columns = int(std::size(kSubtitleProgress));
    const int rowHeight = kLabelHeight + kFrameHeight;
    QImage sheet(columns * kFrameWidth, int(rows.size()) * rowHeight, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    painter.setPen(Qt::white);
    for (size_t row = 0; row < rows.size(); ++row) {
        TaloAnimate::TTaloPoem poem(&dx8, kDuration);
        poem.AssignData(&rows[row].Data);
        poem.SetText(poem.Data.PoemText, true);
        const int top = int(row) * rowHeight;
        for (int column = 0; column < columns; ++column) {
            const float progress = kSubtitleProgress[column];
            dx8.BeginFrame();
            back.Render();
            dx8.ClearZBuffer();
            poem.Update(uint32_t(progress * float(poem.Duration)));
            dx8.EndScene();
            const int left = column * kFrameWidth;
            painter.drawText(QRect(left + 4, top, kFrameWidth - 8, kLabelHeight), Qt::AlignVCenter,
                             QString("%1  %2").arg(rows[row].Caption).arg(double(progress)));
            painter.drawImage(left, top + kLabelHeight, dx8.Device->FrameImage());
        }
    }
    painter.end();
    return SaveSheet(sheet, folder + "/DecorationSheet-poem-" + name + ".png");
}

int RenderSubtitleSheets(TkvDx8& dx8, TTaloBackFace& back, const std::string& folder) {
    std::vector<TSubtitleRow> effects, layouts, fills;
    for (int effect = 0; effect < TaloAnimate::EffectCount; ++effect)
        effects.push_back({QString("effect %1, layout 1").arg(effect), SubtitleData(effect, 1, 0)});
    for (int layout = 0; layout < TaloAnimate::LayoutCount; ++layout)
        layouts.push_back({QString("effect 0, layout %1").arg(layout), SubtitleData(0, layout, 0)});
    for (int fill = 0; fill <= 2; ++fill)
        fills.push_back(
            {QString("effect 0, layout 1, fill %1").arg(fill), SubtitleData(0, 1, fill)});
    return !RenderSubtitles(dx8, back, effects, "effects", folder) +
           !RenderSubtitles(dx8, back, layouts, "layouts", folder) +
           !RenderSubtitles(dx8, back, fills, "fills", folder);
}

constexpr int kKaraokeSheet = 0;
const float kKaraokeProgress[] = {0, 0.5f, 1};
constexpr int kFirstKaraokeCount = -5, kLastKaraokeCount = 3;

// The style dialog's sample lines, both lyric lines at the same count, rows of counts by columns
// of progress values.
bool RenderKaraokeStyleSheet(TkvDx8& dx8, TTaloBackFace& back, const std::string& folder) {
    const TaloAnimate::TTaloOkType styles(TaloAnimate::TTaloOkType::TSource::BuiltIn);
    TaloAnimate::TTaloTextOKTexture text(&dx8, kFrameWidth, kFrameHeight, &styles);
    const std::string title = talo::Utf8ToGbkOnly("歌名");
    const std::string upper = talo::Utf8ToGbkOnly("女:十五的月亮");
    const std::string lower = talo::Utf8ToGbkOnly("男:照在家乡照在边关");
    const int columns = int(std::size(kKaraokeProgress));
    const int rows = kLastKaraokeCount - kFirstKaraokeCount + 1;
    const int rowHeight = kLabelHeight + kFrameHeight;
    QImage sheet(columns * kFrameWidth, rows * rowHeight, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    painter.setPen(Qt::white);
    for (int row = 0; row < rows; ++row) {
        const int count = kFirstKaraokeCount + row;
        for (int column = 0; column < columns; ++column) {
            const float progress = kKaraokeProgress[column];
            text.SetLines(title, upper, lower, count, count, progress, progress);
            dx8.BeginFrame();
            back.Render();
            dx8.ClearZBuffer();
            text.Draw(0);
            dx8.EndScene();
            const int left = column * kFrameWidth, top = row * rowHeight;
            painter.drawText(
                QRect(left + 4, top, kFrameWidth - 8, kLabelHeight), Qt::AlignVCenter,
                QString("karaoke: count %1, progress %2").arg(count).arg(double(progress)));
            painter.drawImage(left, top + kLabelHeight, dx8.Device->FrameImage());
        }
    }
    painter.end();
    return SaveSheet(sheet, folder + "/DecorationSheet-karaoke-styles.png");
}

// Ten times of the sample song: the title, the first and last countdown dot, the wipe through
// the first upper line, the lower line wiped while the next upper line waits, and the end.
const int32_t kSongTimes[] = {1000, 1600, 3600, 4225, 5725, 7449, 9225, 12725, 14450, 19225};
constexpr int kSongColumns = 5;

bool RenderKaraokeSongSheet(TkvDx8& dx8, TTaloBackFace& back, const std::string& folder) {
    const std::string lyric = talo::FindExistingFile(std::string(TALO_PROGRAM_DIR) +
                                                     "音乐/歌词曲目1/" + samplesong::LyricFile);
    if (lyric.empty()) {
        std::fprintf(stderr, "the program folder has no sample song\n");
        return false;
    }
    const TaloAnimate::TTaloOkType styles(TaloAnimate::TTaloOkType::TSource::BuiltIn);
    TTaloOkDemo overlay(&dx8, styles, 0, lyric);
    const int count = int(std::size(kSongTimes));
    const int rows = (count + kSongColumns - 1) / kSongColumns;
    const int rowHeight = kLabelHeight + kFrameHeight;
    QImage sheet(kSongColumns * kFrameWidth, rows * rowHeight, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    painter.setPen(Qt::white);
    for (int i = 0; i < count; ++i) {
        dx8.BeginFrame();
        back.Render();
        dx8.ClearZBuffer();
        overlay.Show(kSongTimes[i]);
        dx8.EndScene();
        const int left = i % kSongColumns * kFrameWidth, top = i / kSongColumns * rowHeight;
        painter.drawText(QRect(left + 4, top, kFrameWidth - 8, kLabelHeight), Qt::AlignVCenter,
                         QString("karaoke song  %1 s").arg(double(kSongTimes[i]) / 1000.0));
        painter.drawImage(left, top + kLabelHeight, dx8.Device->FrameImage());
    }
    painter.end();
    return SaveSheet(sheet, folder + "/DecorationSheet-karaoke-song.png");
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

    const std::string flyPicture = folder + "/DecorationSheet-fly.bmp";
    if (!ZonFiles::SaveBmpFile(flyPicture, talo::TBitmap::FromImage(FlyPicture()))) {
        std::fprintf(stderr, "cannot write %s\n", flyPicture.c_str());
        return 1;
    }
    const TaloAnimate::TTaloFlyBmpData flying = FlyingPicture(flyPicture);

    int failures = 0;
    for (int id = 1; TaloAnimate::FindAnimateType(id); ++id) {
        const TaloAnimate::TTaloAnimateType& type = *TaloAnimate::FindAnimateType(id);
        if (!type.Make) continue;
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), id) == wanted.end())
            continue;
        failures += id == kSubtitleType ? RenderSubtitleSheets(dx8, back, folder)
                                        : !RenderType(dx8, back, type, flying, folder);
    }
    if (wanted.empty() || std::find(wanted.begin(), wanted.end(), kKaraokeSheet) != wanted.end())
        failures += !RenderKaraokeStyleSheet(dx8, back, folder) +
                    !RenderKaraokeSongSheet(dx8, back, folder);
    return failures == 0 ? 0 : 1;
}
