// Frames per second of the decorations on the software device at 720 × 576: 1000 petal
// flowers (six petals of 224 triangles each), 1000 hearts, 1000 lanterns (24 textured fans
// each) and 1000 butterflies with the program folder's pictures, and the ripple over a
// picture. A frame is clear, the picture (ripple only), the decoration at the next 40 ms and
// the read of the finished frame, as a making run does it. The hearts, lanterns and flowers
// also at 352 × 288, the size of a VCD and of the preview window (for two cores:
// taskset -c 0,1).
#include "BmpFile.h"
#include "TaloAnimatePaper.h"
#include "TaloAnimateTypes.h"
#include "TaloBackFace.h"
#include "TaloExchangeTexture.h"
#include "TaloPublic.h"
#include "kvDx8.h"

#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kWidth = 720, kHeight = 576;

void DecorationFrames(benchmark::State& state, int type, int count, bool picture,
                      int width = kWidth, int height = kHeight) {
    TkvDx8 dx8(nullptr, false, width, height, 0, 0, false, true);
    if (!dx8.Ready) {
        state.SkipWithError("no software device");
        return;
    }
    TaloPublic::AviFrameWidth = width;
    TaloPublic::AviFrameHeight = height;
    TaloPublic::RandSeed = 1;
    TaloPublic::WorkDirectory = TALO_PROGRAM_DIR;
    QTemporaryDir folder;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(200, 40, 40));
    for (int y = 0; y < height; y += 16)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    const std::string path = folder.filePath("picture.bmp").toStdString();
    ZonFiles::SaveBmpFile(path, talo::TBitmap::FromImage(image));
    TTaloExchangeTexture texture(&dx8, path);
    TTaloBackFace back(&dx8, &texture, 217.8f, 217.8f, 217.8f / TaloPublic::ViewAspect, false);

    TaloPublic::TTaloAnimatePar par;
    par.DecorationType = int16_t(type);
    par.Count = int16_t(count);
    TaloAnimate::TTaloAnimateSource source;
    source.Dx8 = &dx8;
    source.Duration = 1000000;
    source.Par = &par;
    auto decoration = TaloAnimate::CreateAnimate(source);
    auto* sprite = dynamic_cast<TaloAnimate::TTaloBasePaper*>(decoration.get());
    if (type >= 16 && type != 30 && sprite && sprite->TextureCount == 0) {
        state.SkipWithError("no pictures in the program folder");
        return;
    }
    uint32_t time = 5000;
    for (auto _ : state) {
        dx8.BeginFrame();
        if (picture) back.Render();
        decoration->Update(time += 40);
        dx8.EndScene();
        benchmark::DoNotOptimize(dx8.Device->FrameImage());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PetalFlowers1000(benchmark::State& state) {
    DecorationFrames(state, 4, 1000, false);
}
void BM_Hearts1000(benchmark::State& state) {
    DecorationFrames(state, 7, 1000, false);
}
void BM_Hearts1000At352(benchmark::State& state) {
    DecorationFrames(state, 7, 1000, false, 352, 288);
}
void BM_Lanterns1000(benchmark::State& state) {
    DecorationFrames(state, 20, 1000, false);
}
void BM_Lanterns1000At352(benchmark::State& state) {
    DecorationFrames(state, 20, 1000, false, 352, 288);
}
void BM_PetalFlowers1000At352(benchmark::State& state) {
    DecorationFrames(state, 4, 1000, false, 352, 288);
}
void BM_Butterflies1000(benchmark::State& state) {
    DecorationFrames(state, 25, 1000, false);
}
void BM_RippleOverAPicture(benchmark::State& state) {
    DecorationFrames(state, 30, 100, true);
}
// The flowers take seconds a frame on the software device: a few frames tell.
BENCHMARK(BM_PetalFlowers1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_PetalFlowers1000At352)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_Hearts1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Hearts1000At352)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lanterns1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lanterns1000At352)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Butterflies1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RippleOverAPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
