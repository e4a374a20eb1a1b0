// Loading a large JPEG fitted into the 800 × 600 composing space: decoded at the reduced scale
// (1/4 for 4000 × 3000) against decoded at full size and scaled afterwards. And large photos and
// small hostile files loaded as the photo item loads them (a 108-megapixel photo decoded at 1/8
// and capped at 800; a progressive 64-megapixel one with full colour planes; files of a few
// kilobytes with a thousand empty scans or a declared 60000 × 60000), and a drop of four large
// progressive photos decoded side by side; ordinary 12 MP photos, and a photo whose data is gone
// after its first rows beside it intact. Each reports the rise of the peak resident memory
// ("peak_MB"); run one alone (--benchmark_filter=...) under /usr/bin/time -v to compare.
#include "FlatJpeg.h"
#include "JpegReader.h"
#include "PeakMemory.h"
#include "TaloMixer.h"
#include "ZonGraphic.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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

// A file made once per run by `make` under a name of its own, removed at exit.
const std::string& MadeFile(const std::string& name,
                            const std::function<void(const std::string&)>& make) {
    static std::map<std::string, std::string> made;
    auto found = made.find(name);
    if (found != made.end()) return found->second;
    const auto file = std::filesystem::temp_directory_path() /
                      ("talo-bench-" + std::to_string(::getpid()) + "-" + name + ".jpg");
    make(file.string());
    if (made.empty())
        std::atexit([] {
            for (const auto& [_, path] : made)
                std::filesystem::remove(path);
        });
    return made.emplace(name, file.string()).first->second;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The stored size of `jpeg` (its frame header, the first marker 0xFF 0xC0 to 0xFF 0xCA there is)
// rewritten to width × height.
std::string WithStoredSize(std::string jpeg, int width, int height) {
    for (size_t at = 0; at + 9 < jpeg.size(); ++at) {
        const auto marker = uint8_t(jpeg[at + 1]);
        if (uint8_t(jpeg[at]) != 0xFF || marker < 0xC0 || marker > 0xCA || marker == 0xC4 ||
            marker == 0xC8)
            continue;
        jpeg[at + 5] = char(height >> 8), jpeg[at + 6] = char(height);
        jpeg[at + 7] = char(width >> 8), jpeg[at + 8] = char(width);
        break;
    }
    return jpeg;
}

using testpictures::TJpegCoding;

// The files loaded: what each is and how it is made.
const std::map<std::string, std::function<void(const std::string&)>>& Files() {
    static const std::map<std::string, std::function<void(const std::string&)>> files = {
        // A progressive 64-megapixel photo with full colour planes, 385 MB of coefficients.
        {"progressive64",
         [](const std::string& path) {
             testpictures::WriteFlatJpeg(path, 9248, 6936, {TJpegCoding::Progressive, true});
         }},
        // 8000 × 8000 declared, its first row written, then a thousand scans without data.
        {"empty-scans",
         [](const std::string& path) {
             WriteBytes(path, testpictures::WithEmptyScans(
                                  WithStoredSize(testpictures::FlatJpegBytes(
                                                     8000, 8, {TJpegCoding::Progressive, true}),
                                                 8000, 8000),
                                  1000));
         }},
        {"empty-scans-arithmetic",
         [](const std::string& path) {
             WriteBytes(path,
                        testpictures::WithEmptyScans(
                            WithStoredSize(testpictures::FlatJpegBytes(
                                               8000, 16, {TJpegCoding::Progressive, true, true}),
                                           8000, 8000),
                            1000));
         }},
        // 60000 × 60000 declared by a baseline file holding its first rows.
        {"rows60000",
         [](const std::string& path) {
             WriteBytes(path, WithStoredSize(testpictures::FlatJpegBytes(60000, 16), 60000, 60000));
         }},
        // 12000 × 12000 in full colour planes with a restart marker after every block, its
        // first 64 rows written and then its end: Huffman and arithmetic coded.
        {"restarts-gone",
         [](const std::string& path) {
             TJpegCoding coding{TJpegCoding::Baseline, true};
             coding.RestartBlocks = 1, coding.Grain = true;
             WriteBytes(path, WithStoredSize(testpictures::FlatJpegBytes(12000, 64, coding), 12000,
                                             12000));
         }},
        {"restarts-gone-arithmetic",
         [](const std::string& path) {
             TJpegCoding coding{TJpegCoding::Baseline, true, true};
             coding.RestartBlocks = 1, coding.Grain = true;
             WriteBytes(path, WithStoredSize(testpictures::FlatJpegBytes(12000, 64, coding), 12000,
                                             12000));
         }},
        // The same photo intact: 64 rows, each block coded.
        {"restarts-intact",
         [](const std::string& path) {
             TJpegCoding coding{TJpegCoding::Baseline, true};
             coding.RestartBlocks = 1, coding.Grain = true;
             WriteBytes(path, testpictures::FlatJpegBytes(12000, 64, coding));
         }},
        // An ordinary photo of 12 MP, baseline and progressive.
        {"photo12",
         [](const std::string& path) {
             TJpegCoding coding;
             coding.Grain = true;
             testpictures::WriteFlatJpeg(path, 4000, 3000, coding);
         }},
        {"photo12-progressive",
         [](const std::string& path) {
             TJpegCoding coding{TJpegCoding::Progressive};
             coding.Grain = true;
             testpictures::WriteFlatJpeg(path, 4000, 3000, coding);
         }},
        // A progressive 108-megapixel 4:2:0 stored size (324 MB of coefficients) with only its
        // first row written: what each photo of a drop of four holds while it decodes.
        {"progressive108-row",
         [](const std::string& path) {
             WriteBytes(path, WithStoredSize(testpictures::FlatJpegBytes(
                                                 12000, 16, {TJpegCoding::Progressive}),
                                             12000, 9000));
         }},
    };
    return files;
}

const std::string& FileOf(const std::string& name) {
    return MadeFile(name, Files().at(name));
}

// Loaded as the photo item loads it: no size asked, the editor's cap picks the scale.
void LoadAsPhotoItem(benchmark::State& state, const std::string& name) {
    const std::string& path = FileOf(name);
    double peak = 0;
    for (auto _ : state) {
        testsupport::TPeakMemory memory;
        talo::TBitmap bitmap;
        ZonGraphic::TPictureSize size;
        state.counters["loaded"] = ZonGraphic::LoadPictureFile(bitmap, path, size) ? 1 : 0;
        benchmark::DoNotOptimize(bitmap.Bits());
        peak = std::max(peak, double(memory.Rise()) / (1 << 20));
    }
    state.counters["peak_MB"] = peak;
}

// Four large progressive photos dropped at once: decoded side by side only as memory allows.
void DropOfFourLarge(benchmark::State& state) {
    std::vector<std::string> copies;
    for (int i = 0; i < 4; ++i)
        copies.push_back(MadeFile("drop" + std::to_string(i), [](const std::string& path) {
            std::filesystem::copy_file(FileOf("progressive108-row"), path);
        }));
    double peak = 0;
    for (auto _ : state) {
        testsupport::TPeakMemory memory;
        TFormMixer mixer;
        mixer.DecodeAhead(copies);
        for (const std::string& file : copies)
            if (!mixer.LoadPhoto(file)) state.SkipWithError("not loaded");
        peak = std::max(peak, double(memory.Rise()) / (1 << 20));
    }
    state.counters["peak_MB"] = peak;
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
BENCHMARK_CAPTURE(LoadAsPhotoItem, Progressive64, std::string("progressive64"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadAsPhotoItem, EmptyScans, std::string("empty-scans"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadAsPhotoItem, EmptyScansArithmetic, std::string("empty-scans-arithmetic"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadAsPhotoItem, Rows60000, std::string("rows60000"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadAsPhotoItem, RestartsGone, std::string("restarts-gone"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadAsPhotoItem, RestartsGoneArithmetic, std::string("restarts-gone-arithmetic"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadAsPhotoItem, RestartsIntact, std::string("restarts-intact"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadAsPhotoItem, Photo12, std::string("photo12"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadAsPhotoItem, Photo12Progressive, std::string("photo12-progressive"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DropOfFourLarge)->Unit(benchmark::kMillisecond)->UseRealTime();
