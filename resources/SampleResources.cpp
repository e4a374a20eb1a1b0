/*
 * Draws and synthesises the starter content of a program folder. That content is the browser's
 * file-type icons as BMP and ten sample photos as JPEG or BMP, plus music and video clips made
 * through SampleMedia and SampleSong. MakeSampleResources is the single entry, and it fixes the
 * order, creating each folder before the maker that writes into it. Pictures are painted with
 * QPainter into RGB888 QImages. BMPs go out through SaveBmp, which skips the write when the file
 * on disk already holds the same bitmap. Photos, tunes and clips already present are kept, while
 * icons are compared each run.
 */
#include "SampleResources.h"

#include "BmpFile.h"
#include "Paths.h"
#include "SampleMedia.h"
#include "SampleSong.h"
#include "TaloPublic.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::path(path), error);
}

bool Report(bool ok, const std::string& path) {
    if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return ok;
}

// Converts to talo::TBitmap first, so the comparison with the loaded file is bitmap to bitmap. An
// unreadable or differing file is overwritten, and only the save's result is reported.
bool SaveBmp(const std::string& path, const QImage& image) {
    const talo::TBitmap bitmap = talo::TBitmap::FromImage(image);
    talo::TBitmap existing;
    if (ZonFiles::LoadBmpFile(path, existing) && existing == bitmap) return true;
    return Report(ZonFiles::SaveBmpFile(path, bitmap), path);
}

// Uses a pixel size rather than points, so text fits the fixed icon pixels; the families are tried
// in the listed order.
QFont Sans(int pixels, bool bold = true) {
    QFont font;
    font.setFamilies({"DejaVu Sans", "WenQuanYi Zen Hei"});
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// ---- Icons of the browser's thumbnails (64 × 48) ----

QImage Icon(QColor face, const char* label, const std::function<void(QPainter&)>& glyph) {
    // Layers, in order: a vertical gradient from a lighter to a darker face, then a 2 px border
    // inset 1 px so it stays inside 64 × 48. The glyph goes in the upper part, and the label goes
    // last in the bottom band from y 32, so it sits over the glyph.
    QImage icon(64, 48, QImage::Format_RGB888);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, 48);
    shade.setColorAt(0, face.lighter(150));
    shade.setColorAt(1, face.darker(120));
    p.fillRect(icon.rect(), shade);
    p.setPen(QPen(face.darker(180), 2));
    p.drawRect(QRectF(1, 1, 62, 46));
    glyph(p);
    p.setFont(Sans(12));
    p.setPen(Qt::white);
    p.drawText(QRect(0, 32, 64, 15), Qt::AlignCenter, label);
    return icon;
}

// Two note heads joined to their stems by a beam along the top.
void Note(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(20, 20, 9, 7));
    p.drawEllipse(QRectF(36, 17, 9, 7));
    p.drawRect(QRectF(27, 5, 2, 19));
    p.drawRect(QRectF(43, 3, 2, 18));
    p.drawRect(QRectF(27, 4, 18, 4));
}

// A sine of 0.45 radians per pixel around y = 17 is damped by a Gaussian centred at x = 32, so the
// wave is tallest mid-icon and flat at the ends.
void Wave(QPainter& p) {
    p.setPen(QPen(Qt::white, 2));
    QPainterPath wave;
    wave.moveTo(8, 17);
    for (int x = 8; x <= 56; ++x)
        wave.lineTo(x, 17 + 11 * std::sin((x - 8) * 0.45) * std::exp(-(x - 32) * (x - 32) / 300.0));
    p.drawPath(wave);
}

void Microphone(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(27, 3, 10, 17), 5, 5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2));
    // Qt arc angles are in sixteenths of a degree. Starting at 180° and sweeping 180°
    // anticlockwise traces the lower half, a cradle under the capsule.
    p.drawArc(QRectF(23, 9, 18, 16), 180 * 16, 180 * 16);
    p.drawLine(32, 25, 32, 30);
}

void Question(QPainter& p) {
    p.setFont(Sans(26));
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 64, 32), Qt::AlignCenter, "?");
}

// create_directories without an error_code throws on failure rather than returning. Every icon is
// drawn each run, and SaveBmp writes only those whose file differs. Non.bmp gets an empty label,
// leaving the question mark alone.
bool MakeIcons(const std::string& folder) {
    fs::create_directories(fs::path(folder));
    const struct {
        const char* file;
        QImage icon;
    } icons[] = {
        {"Mp3.bmp", Icon(QColor(40, 90, 200), "MP3", Note)},
        {"Wav.bmp", Icon(QColor(30, 140, 90), "WAV", Wave)},
        {"MpA.bmp", Icon(QColor(150, 80, 190), "MPA", Note)},
        {"Vok.bmp", Icon(QColor(200, 60, 80), "VOK", Microphone)},
        {"Non.bmp", Icon(QColor(110, 110, 120), "", Question)},
    };
    bool ok = true;
    for (const auto& i : icons)
        ok &= SaveBmp(folder + "/" + i.file, i.icon);
    return ok;
}

// ---- Sample photos: distinct scenes, recognisable as thumbnails ----

using TScene = std::function<void(QPainter&, int w, int h)>;

void Sky(QPainter& p, int w, int h, QColor top, QColor bottom) {
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, top);
    sky.setColorAt(1, bottom);
    p.fillRect(QRect(0, 0, w, h), sky);
}

// Fills the area below a ridge whose baseline sits height × h above the bottom and wavers by two
// sines of 0.12 h and 0.05 h. phase shifts the pattern so two layers differ. Points fall every 8
// px, then the path closes at the bottom-right corner.
void Mountains(QPainter& p, int w, int h, QColor colour, double height, double phase) {
    QPainterPath ridge;
    ridge.moveTo(0, h);
    for (int x = 0; x <= w; x += 8)
        ridge.lineTo(x, h * (1 - height) + h * 0.12 * std::sin(x * 0.012 + phase) +
                            h * 0.05 * std::sin(x * 0.041 + 2 * phase));
    ridge.lineTo(w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(ridge);
}

// MakePhotos picks scenes by index 0 to 9, so inserting a scene shifts every photo after it.
const TScene Scenes[] = {
    [](QPainter& p, int w, int h) { // mountains at noon
        Sky(p, w, h, QColor(70, 140, 230), QColor(190, 225, 255));
        p.setBrush(QColor(255, 240, 150));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(w * 0.8, h * 0.2), h * 0.08, h * 0.08);
        Mountains(p, w, h, QColor(110, 130, 160), 0.55, 0.3);
        Mountains(p, w, h, QColor(50, 120, 60), 0.35, 2.0);
    },
    [](QPainter& p, int w, int h) { // sunset over the sea
        Sky(p, w, h, QColor(60, 20, 90), QColor(255, 140, 60));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 200, 80));
        p.drawEllipse(QPointF(w * 0.5, h * 0.6), h * 0.12, h * 0.12);
        p.fillRect(QRectF(0, h * 0.6, w, h * 0.4), QColor(30, 40, 100));
        // Twelve reflection strips sit below the sun, each lower and 6 px narrower than the last.
        // At w = 1024 the first is about 164 px wide and the last about 98.
        for (int i = 0; i < 12; ++i)
            p.fillRect(QRectF(w * 0.42 + (i % 3) * 8, h * (0.63 + i * 0.025), w * 0.16 - i * 6, 4),
                       QColor(255, 170, 70));
    },
    [](QPainter& p, int w, int h) { // city at night
        Sky(p, w, h, QColor(5, 5, 30), QColor(30, 30, 80));
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 14; ++i) {
            // Building heights come from fmod(i × 0.37, 1), a fixed scatter: i = 3 gives 0.11, so
            // the height is 0.25 + 0.45 × 0.11 ≈ 0.30 of h. Cutting 4 px from each width leaves
            // gaps between buildings.
            const double bw = w / 14.0, bh = h * (0.25 + 0.45 * std::fmod(i * 0.37, 1.0));
            p.setBrush(QColor(25 + i * 3, 25 + i * 2, 45));
            p.drawRect(QRectF(i * bw, h - bh, bw - 4, bh));
            p.setBrush(QColor(255, 230, 120));
            for (double y = h - bh + 12; y < h - 10; y += 26)
                for (double x = i * bw + 8; x < (i + 1) * bw - 14; x += 18)
                    if (std::fmod(x * 7 + y * 3, 5) < 3) p.drawRect(QRectF(x, y, 8, 10));
        }
        p.setBrush(QColor(240, 240, 210));
        p.drawEllipse(QPointF(w * 0.15, h * 0.15), h * 0.06, h * 0.06);
    },
    [](QPainter& p, int w, int h) { // forest
        Sky(p, w, h, QColor(170, 210, 240), QColor(220, 240, 220));
        p.fillRect(QRectF(0, h * 0.75, w, h * 0.25), QColor(70, 140, 50));
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 11; ++i) {
            // Trees sit at the centres of 11 equal slots, and their size cycles through three
            // heights. The trunk is drawn first so the crown covers its top.
            const double x = (i + 0.5) * w / 11, s = h * (0.25 + 0.1 * (i % 3));
            p.setBrush(QColor(90, 60, 30));
            p.drawRect(QRectF(x - 8, h * 0.75 - s * 0.3, 16, s * 0.4));
            p.setBrush(QColor(20, 90 + 10 * (i % 4), 40));
            const QPointF tree[] = {{x, h * 0.75 - s * 1.2},
                                    {x - s * 0.35, h * 0.75 - s * 0.25},
                                    {x + s * 0.35, h * 0.75 - s * 0.25}};
            p.drawPolygon(tree, 3);
        }
    },
    [](QPainter& p, int w, int h) { // flower field
        Sky(p, w, h, QColor(120, 190, 255), QColor(255, 255, 255));
        p.fillRect(QRectF(0, h * 0.5, w, h * 0.5), QColor(90, 170, 60));
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 220; ++i) {
            // Positions use fmod of fixed multiples, a repeatable scatter over the lower half. The
            // radius grows with y, from 3 px at the horizon to about 13.6 px at 0.98 h, so nearer
            // flowers look larger.
            const double x = std::fmod(i * 97.3, w), y = h * 0.52 + std::fmod(i * 53.7, h * 0.46);
            const double r = 3 + (y - h * 0.5) / h * 22;
            p.setBrush(i % 3 == 0   ? QColor(230, 40, 60)
                       : i % 3 == 1 ? QColor(255, 210, 40)
                                    : QColor(240, 120, 200));
            p.drawEllipse(QPointF(x, y), r, r);
        }
    },
    [](QPainter& p, int w, int h) { // snow and stars
        Sky(p, w, h, QColor(10, 20, 60), QColor(60, 80, 140));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (int i = 0; i < 150; ++i)
            p.drawEllipse(QPointF(std::fmod(i * 131.7, w), std::fmod(i * 71.3, h * 0.6)), 1.5, 1.5);
        Mountains(p, w, h, QColor(235, 240, 250), 0.45, 1.2);
        Mountains(p, w, h, QColor(200, 210, 235), 0.25, 4.0);
    },
    [](QPainter& p, int w, int h) { // lighthouse (portrait)
        Sky(p, w, h, QColor(90, 170, 230), QColor(200, 235, 255));
        p.fillRect(QRectF(0, h * 0.72, w, h * 0.28), QColor(40, 90, 160));
        p.setPen(Qt::NoPen);
        // Six bands of 0.08 h alternate white and red. Each band's bottom is widened 3 px per band
        // and its top 2 px, so the tower flares towards the base.
        for (int band = 0; band < 6; ++band) {
            p.setBrush(band % 2 ? QColor(230, 40, 40) : Qt::white);
            const double top = h * (0.25 + band * 0.08);
            const QPointF tower[] = {{w * 0.42 - band * 3.0, top + h * 0.08},
                                     {w * 0.58 + band * 3.0, top + h * 0.08},
                                     {w * 0.58 + band * 2.0, top},
                                     {w * 0.42 - band * 2.0, top}};
            p.drawPolygon(tower, 4);
        }
        p.setBrush(QColor(255, 240, 120));
        p.drawRect(QRectF(w * 0.43, h * 0.18, w * 0.14, h * 0.07));
    },
    [](QPainter& p, int w, int h) { // balloons (portrait)
        Sky(p, w, h, QColor(255, 200, 150), QColor(150, 200, 255));
        const QColor colours[] = {QColor(230, 50, 50), QColor(50, 120, 230), QColor(250, 200, 40),
                                  QColor(60, 180, 90), QColor(200, 80, 200)};
        for (int i = 0; i < 5; ++i) {
            const QPointF c(w * (0.2 + 0.15 * i), h * (0.25 + 0.12 * (i % 3)));
            // Each string is drawn before its balloon, so the balloon hides the string's upper
            // end.
            p.setPen(QPen(QColor(80, 80, 80), 2));
            p.drawLine(c + QPointF(0, h * 0.07), c + QPointF(w * 0.02, h * 0.3));
            p.setPen(Qt::NoPen);
            p.setBrush(colours[i]);
            p.drawEllipse(c, w * 0.08, h * 0.07);
        }
    },
    [](QPainter& p, int w, int h) { // circles
        p.fillRect(QRect(0, 0, w, h), QColor(250, 245, 230));
        for (int i = 0; i < 9; ++i) {
            // The discs form a 3 × 3 grid, where i % 3 picks the column, i / 3 the row, and hues
            // step 40 degrees. The gradient's radius of 0.18 h exceeds the disc's 0.14 h, so the
            // rim never reaches the darkest stop.
            QRadialGradient g(QPointF(w * (0.15 + 0.35 * (i % 3)), h * (0.2 + 0.3 * (i / 3))),
                              h * 0.18);
            g.setColorAt(0, QColor::fromHsv(i * 40, 200, 250));
            g.setColorAt(1, QColor::fromHsv(i * 40, 255, 120));
            p.setBrush(g);
            p.setPen(Qt::NoPen);
            p.drawEllipse(g.center(), h * 0.14, h * 0.14);
        }
    },
    [](QPainter& p, int w, int h) { // stripes
        for (int i = 0; i < 8; ++i)
            p.fillRect(QRectF(i * w / 8.0, 0, w / 8.0 + 1, h), QColor::fromHsv(i * 45, 180, 230));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QPointF(w / 2.0, h / 2.0), h * 0.3, h * 0.3);
    },
};

// index must be 0 to 9, the extent of Scenes. w and h go to the scene so each scales with the
// image, portrait sizes included.
QImage Scene(int index, int w, int h) {
    QImage image(w, h, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Scenes[index](p, w, h);
    return image;
}

bool MakePhotos(const std::string& folder) {
    fs::create_directories(fs::path(folder));
    const struct {
        const char* file;
        int scene, w, h;
    } photos[] = {
        {"山峦.jpg", 0, 1024, 768}, {"海上日落.jpg", 1, 1024, 768}, {"城市夜景.jpg", 2, 1024, 768},
        {"森林.jpg", 3, 1024, 768}, {"花田.jpg", 4, 1024, 768},     {"雪山星空.jpg", 5, 1024, 768},
        {"灯塔.jpg", 6, 768, 1024}, {"气球.jpg", 7, 768, 1024},     {"彩色圆.bmp", 8, 640, 480},
        {"彩条.bmp", 9, 640, 480},
    };
    bool ok = true;
    for (const auto& photo : photos) {
        const std::string path = folder + "/" + photo.file;
        // A photo already on disk is never redrawn, whatever its content.
        if (Exists(path)) continue;
        const QImage image = Scene(photo.scene, photo.w, photo.h);
        // BMP names go through SaveBmp. The rest are saved by Qt as JPEG at quality 88, and Report
        // prints any failure.
        if (talo::ExtractFileExt(path) == ".bmp")
            ok &= SaveBmp(path, image);
        else
            ok &= Report(image.save(QString::fromStdString(path), "JPG", 88), path);
    }
    return ok;
}

} // namespace

bool MakeSampleResources() {
    using namespace TaloPublic;
    // Icons come first and create their own folder. The empty exchange and frame subfolders are
    // made with an error_code, so a failure there is ignored and leaves ok untouched.
    bool ok = MakeIcons(IconDirectory);
    std::error_code error;
    fs::create_directories(fs::path(ExchangeDirectory + "/淡入淡出"), error);
    fs::create_directories(fs::path(FrameDirectory + "/婚庆边框"), error);
    ok &= MakePhotos(PhotoDir);
    // The music and video folders are created here because the makers that fill them write into
    // them without creating them.
    fs::create_directories(fs::path(MusicDir), error);
    ok &= MakeSampleTunes(MusicDir);
    ok &= MakeSampleSong(MusicDir);
    fs::create_directories(fs::path(VideoDirectory), error);
    ok &= MakeSampleClips(VideoDirectory);
    return ok;
}
