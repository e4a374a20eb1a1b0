// The subtitle's costs at 720 × 576 on the software device: building the glyph atlas of a
// 200-character text (each character measured, drawn and converted with its outline glow),
// and frames per second of the cylinder effect (10), a frame being clear, the subtitle at the
// next 40 ms and the read of the finished frame, as a making run does it.
#include "TaloAnimatePoem.h"
#include "TaloPublic.h"
#include "kvDx8.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kWidth = 720, kHeight = 576;

// The frame size and the software device; null (the benchmark skipped) without one. Text is
// drawn through the application main makes.
std::unique_ptr<TkvDx8> PrepareDevice(benchmark::State& state) {
    TaloPublic::AviFrameWidth = kWidth;
    TaloPublic::AviFrameHeight = kHeight;
    TaloPublic::TextureWidth = TaloPublic::TextureHeight = 1024;
    auto dx8 = std::make_unique<TkvDx8>(nullptr, false, kWidth, kHeight, 0, 0, false, true);
    if (dx8->Ready) return dx8;
    state.SkipWithError("no software device");
    return nullptr;
}

// 200 characters, 86 of them different, in ten lines.
std::string PoemOf200() {
    const std::string characters =
        "春眠不觉晓处闻啼鸟夜来风雨声花落知多少床前明月光疑是地上霜举头望低思故乡白日依山尽黄河入"
        "海流欲穷千里目更一层楼红豆生南国发几枝愿君采撷此物最相两个黄鹂鸣翠柳行白鹭青天窗含西岭秋";
    std::string text;
    size_t at = 0;
    for (int line = 0; line < 10; ++line) {
        for (int i = 0; i < 20; ++i) {
            text += characters.substr(at, 3); // one UTF-8 character
            at = (at + 3) % characters.size();
        }
        text += "\r\n";
    }
    return text;
}

void BM_SubtitleAtlasOf200Characters(benchmark::State& state) {
    auto dx8 = PrepareDevice(state);
    if (!dx8) return;
    TaloAnimate::TTaloPoem poem(dx8.get(), 10000);
    poem.Data.MoveMode = 0;
    const std::string text = PoemOf200();
    for (auto _ : state)
        poem.SetText(text, true);
}

void BM_SubtitleCylinderFrames(benchmark::State& state) {
    auto dx8 = PrepareDevice(state);
    if (!dx8) return;
    TaloAnimate::TTaloPoem poem(dx8.get(), 10000);
    poem.Data.MoveMode = 10;
    poem.SetText(PoemOf200(), true);
    uint32_t time = 0;
    for (auto _ : state) {
        dx8->BeginFrame();
        poem.Update(time);
        dx8->EndScene();
        benchmark::DoNotOptimize(dx8->Device->FrameImage());
        time = (time + 40) % poem.Duration;
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SubtitleAtlasOf200Characters)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SubtitleCylinderFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
