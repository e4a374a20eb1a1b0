// Making throughput at the DVD size: frames handed over through BeginBufMake as the editor
// does (wait until the previous frame was taken, write the frame, count it), next to the floor
// of the same encoders, settings and multiplexer fed the same frames directly on one thread.
#include "HelpConventions.h"
#include "MovieWriter.h"
#include "MpegKit.h"
#include "TaloHelp.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 720, kHeight = 576, kRate = 25, kFrames = 50, kPatterns = 8;

// Pictures with some detail that move from frame to frame, bottom-up B G R.
const std::vector<std::vector<uint8_t>>& Frames() {
    static const std::vector<std::vector<uint8_t>> frames = [] {
        std::vector<std::vector<uint8_t>> all(kPatterns);
        uint32_t noise = 12345;
        for (int k = 0; k < kPatterns; ++k) {
            all[k].resize(size_t(kWidth) * kHeight * 3);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    noise = noise * 1103515245u + 12345u;
                    uint8_t* p = &all[k][(size_t(y) * kWidth + x) * 3];
                    p[0] = uint8_t((x + 4 * k) ^ y);
                    p[1] = uint8_t(x / 3 + y / 2 + 8 * k);
                    p[2] = uint8_t((noise >> 24) & 0x3F) + uint8_t(y / 3);
                }
        }
        return all;
    }();
    return frames;
}

std::string Output(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string("talo-bench-") + std::to_string(::getpid()) + name))
        .string();
}

void UseFreshSettings() {
    static const std::string registry = Output("-registry.json");
    ::setenv("TALO_REGISTRY", registry.c_str(), 1);
}

void BM_MakeThroughBeginBufMake(benchmark::State& state) {
    UseFreshSettings();
    const std::string path = Output("-make.mpg");
    std::vector<uint8_t> buffer(size_t(kWidth) * kHeight * 3);
    for (auto _ : state) {
        int32_t produced = 0, consumed = 0;
        char* frame = reinterpret_cast<char*>(buffer.data());
        int64_t position = 0, stopLimit = int64_t{600} * 10000000;
        if (!BeginBufMake("", path.c_str(), "", "", 0, 0, 0, &produced, &consumed, &frame,
                          &position, &stopLimit, 0, 0, 13, kWidth, kHeight, kRate)) {
            state.SkipWithError("BeginBufMake failed");
            return;
        }
        for (int k = 0; k < kFrames; ++k) {
            while (TaloHelp::LoadCaller(&consumed) < TaloHelp::LoadCaller(&produced))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::memcpy(buffer.data(), Frames()[k % kPatterns].data(), buffer.size());
            TaloHelp::StoreCaller(&produced, k + 1);
        }
        while (TaloHelp::LoadCaller(&consumed) < TaloHelp::LoadCaller(&produced))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        TaloHelp::StoreCaller<int32_t>(&consumed, -1);
        TaloHelp::StoreCaller<int32_t>(&produced, -1);
        if (!EndBufMake()) state.SkipWithError("EndBufMake failed");
    }
    state.counters["fps"] =
        benchmark::Counter(double(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
    std::filesystem::remove(path);
}

void BM_FFmpegFloor(benchmark::State& state) {
    const std::string path = Output("-floor.mpg");
    const auto plan = TaloHelp::PlanMpegMovie({}, path, kWidth, kHeight, kRate);
    std::vector<int16_t> silence(size_t(4096) * 2, 0);
    const int64_t samples = TaloHelp::SamplesForFrames(kFrames, TaloHelp::ExactFrameRate(kRate));
    for (auto _ : state) {
        TaloHelp::TOpenFailure failure;
        auto writer = TaloHelp::TMovieWriter::Open(*plan, failure);
        if (!writer) {
            state.SkipWithError("cannot open the writer");
            return;
        }
        for (int k = 0; k < kFrames; ++k) {
            writer->TakeFrame(Frames()[k % kPatterns].data());
            writer->EncodeFrame();
        }
        for (int64_t done = 0; done < samples; done += 4096)
            writer->WriteSamples(silence.data(), 4096);
        if (!writer->Finish()) state.SkipWithError("writing failed");
    }
    state.counters["fps"] =
        benchmark::Counter(double(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
    std::filesystem::remove(path);
}

} // namespace

BENCHMARK(BM_FFmpegFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MakeThroughBeginBufMake)->Unit(benchmark::kMillisecond)->UseRealTime();
