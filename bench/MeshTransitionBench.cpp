// Frames per second of the mesh transitions on the software device at 720 × 576: kind 0 with
// 40 × 30 tiles drawn one by one, and kind 23 (the torus spring) on a 40 × 30 two-sided grid
// whose points are recomputed every frame; and of the cross fade, its two pictures mixed in one
// draw and drawn one after the other. A frame is clear, back face and face (in the order the
// transition draws them) and the read of the finished picture, as a making run does it. The time
// is wall time; CPU is the whole process's, the software renderer's threads included, which is
// what a frame costs on a machine with few cores.
#include "BmpFile.h"
#include "TaloExchange.h"
#include "TaloExchangeAlpha.h"
#include "TaloExchangeTexture.h"
#include "TaloPublic.h"
#include "kvDx8.h"

#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kWidth = 720, kHeight = 576;

struct TScene {
    TScene() : dx8(nullptr, false, kWidth, kHeight, 0, 0, false, true) {
        TaloPublic::AviFrameWidth = kWidth;
        TaloPublic::AviFrameHeight = kHeight;
        TaloPublic::FillRandomTable(1);
        QImage picture(kWidth, kHeight, QImage::Format_RGB32);
        picture.fill(qRgb(200, 40, 40));
        const std::string path = folder.filePath("picture.bmp").toStdString();
        ZonFiles::SaveBmpFile(path, talo::TBitmap::FromImage(picture));
        first = std::make_unique<TTaloExchangeTexture>(&dx8, path);
        second = std::make_unique<TTaloExchangeTexture>(&dx8, path);
    }
    QTemporaryDir folder;
    TkvDx8 dx8;
    std::unique_ptr<TTaloExchangeTexture> first, second;
};

void Frames(benchmark::State& state, const TaloPublic::TTaloExchangeParameter& parameter,
            bool onePass = true) {
    TScene scene;
    if (!scene.dx8.Ready) {
        state.SkipWithError("no software device");
        return;
    }
    TTaloExchange exchange(&scene.dx8, scene.first.get(), scene.second.get(), parameter, 66, 66,
                           66 / TaloPublic::ViewAspect, false);
    if (auto* fade = dynamic_cast<TTaloExchangeAlpha*>(exchange.Engine.get()))
        fade->OnePass = onePass;
    int frame = 0;
    for (auto _ : state) {
        scene.dx8.BeginFrame();
        exchange.Render(float(frame++ % 100) / 100);
        scene.dx8.EndScene();
        benchmark::DoNotOptimize(scene.dx8.Device->FrameImage());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void MeshFrames(benchmark::State& state, int kind) {
    TaloPublic::TTaloExchangeParameter parameter;
    parameter.Family = 1;
    parameter.Kind = int16_t(kind);
    parameter.Columns = 40, parameter.Rows = 30, parameter.Spread = 15, parameter.Variant = 1;
    Frames(state, parameter);
}

void CrossFadeFrames(benchmark::State& state, bool onePass) {
    TaloPublic::TTaloExchangeParameter parameter;
    parameter.Family = 0;
    parameter.Kind = 1;
    Frames(state, parameter, onePass);
}

void BM_Kind0Tiles40x30(benchmark::State& state) {
    MeshFrames(state, 0);
}
void BM_Kind23Torus40x30TwoSided(benchmark::State& state) {
    MeshFrames(state, 23);
}
void BM_CrossFadeOnePass(benchmark::State& state) {
    CrossFadeFrames(state, true);
}
void BM_CrossFadeTwoPasses(benchmark::State& state) {
    CrossFadeFrames(state, false);
}
// Milliseconds a frame of wall time, and of CPU of the whole process.
void PerFrame(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}
BENCHMARK(BM_Kind0Tiles40x30)->Apply(PerFrame);
BENCHMARK(BM_Kind23Torus40x30TwoSided)->Apply(PerFrame);
BENCHMARK(BM_CrossFadeOnePass)->Apply(PerFrame);
BENCHMARK(BM_CrossFadeTwoPasses)->Apply(PerFrame);

} // namespace
