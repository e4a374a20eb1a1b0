// Loading a large JPEG fitted into the 800 × 600 composing space: decoded at the reduced scale
// (1/4 for 4000 × 3000) against decoded at full size and scaled afterwards. And a 108-megapixel
// photo (12000 × 9000) loaded as the photo item loads it: decoded at 1/8, capped at 800; run it
// alone (--benchmark_filter=LoadPhoto108) under /usr/bin/time -v for its peak memory.
#include "FlatJpeg.h"
#include "JpegReader.h"
#include "ZonGraphic.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace {

// A photo-like 4000 × 3000 JPEG (gradients, circles and fine noise), made once per run.
const std::string& LargeJpeg() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() /
                          ("talo-bench-" + std::to_string(::getpid()) + ".jpg");
        QImage image(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int noise = int((x * 7919u + y * 104729u) * 2654435761u >> 28);
                line[x] = qRgb((x / 16 + noise) & 255, (y / 12 + noise) & 255,
                               int(128 + 100 * std::sin(x * 0.01 + y * 0.013)));
            }
        }
        QPainter painter(&image);
        for (int i = 0; i < 40; ++i) {
            painter.setBrush(QColor::fromHsv(i * 9 % 360, 180, 220));
            painter.drawEllipse(QPoint(i * 97 % 4000, i * 173 % 3000), 150 + i * 5, 120 + i * 3);
        }
        painter.end();
        image.save(QString::fromStdString(file.string()), "JPG", 90);
        std::atexit([] {
            std::filesystem::remove(std::filesystem::temp_directory_path() /
                                    ("talo-bench-" + std::to_string(::getpid()) + ".jpg"));
        });
        return file.string();
    }();
    return path;
}

// The 12000 × 9000 photo, made once per run, row by row.
const std::string& Photo108() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() /
                          ("talo-bench-108-" + std::to_string(::getpid()) + ".jpg");
        testpictures::WriteFlatJpeg(file.string(), 12000, 9000);
        std::atexit([] {
            std::filesystem::remove(std::filesystem::temp_directory_path() /
                                    ("talo-bench-108-" + std::to_string(::getpid()) + ".jpg"));
        });
        return file.string();
    }();
    return path;
}

void LoadPhoto108(benchmark::State& state) {
    Photo108();
    for (auto _ : state) {
        talo::TBitmap bitmap; // no size asked: the editor's cap picks the scale
        ZonGraphic::TPictureSize size;
        if (!ZonGraphic::LoadPictureFile(bitmap, Photo108(), size))
            state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(bitmap.Bits());
        if (size.Width != 800 || size.Height != 600) state.SkipWithError("unexpected size");
    }
}

void LoadFittedReduced(benchmark::State& state) {
    LargeJpeg(); // made before the clock runs
    for (auto _ : state) {
        talo::TBitmap bitmap(800, 600); // the size the caller needs: decoded at 1/4
        ZonGraphic::TPictureSize size;
        ZonGraphic::LoadPictureFile(bitmap, LargeJpeg(), size);
        benchmark::DoNotOptimize(bitmap.Bits());
        if (size.Width != 800 || size.Height != 600) state.SkipWithError("unexpected size");
    }
}

void LoadFullThenScale(benchmark::State& state) {
    LargeJpeg();
    for (auto _ : state) {
        talo::TBitmap picture, bitmap;
        talo::DecodeJpegFile(LargeJpeg(), nullptr, picture); // full size
        ZonGraphic::AssignScaled(std::move(picture), bitmap);
        benchmark::DoNotOptimize(bitmap.Bits());
        if (bitmap.Width() != 800 || bitmap.Height() != 600) state.SkipWithError("unexpected size");
    }
}

} // namespace

BENCHMARK(LoadFittedReduced)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFullThenScale)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPhoto108)->Unit(benchmark::kMillisecond);
