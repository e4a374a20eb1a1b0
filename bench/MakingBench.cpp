// Making throughput at the DVD size: frames handed over through BeginBufMake as the editor
// does (wait until the previous frame was taken, write the frame, count it), next to the floor
// of the same encoders, settings and multiplexer fed the same frames directly on one thread, and
// the cost of converting one frame into the encoder's pictures.
//
// The making runs go through a library file loaded at run time: the one built beside this
// program, or the one TALO_BENCH_LIBRARY names, so that another build of the library can be
// measured by the same driver, in turn with this one. A whole run of 750 frames (half a minute
// of a PAL DVD) also reads its first picture back and reports the stored values of a white and a
// black block ("exact" is 1 when they are Y 235 and 16 with U and V 128).
#include "FFmpegOwn.h"
#include "HelpConventions.h"
#include "MovieWriter.h"
#include "MpegKit.h"
#include "PictureConversion.h"
#include "TaloHelp.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 720, kHeight = 576, kRate = 25, kFrames = 50, kPatterns = 8;
// The white and the black block of every frame: 64 pixels square, side by side from (32, 32)
// at the top left.
constexpr int kBlock = 64, kBlockLeft = 32, kBlockTop = 32;

// Pictures with some detail that move from frame to frame, bottom-up B G R, with a white and a
// black block that stay.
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
            for (int y = kBlockTop; y < kBlockTop + kBlock; ++y) {
                uint8_t* row = &all[k][size_t(kHeight - 1 - y) * kWidth * 3];
                std::memset(row + kBlockLeft * 3, 255, kBlock * 3);
                std::memset(row + (kBlockLeft + kBlock) * 3, 0, kBlock * 3);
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

// The making functions of the library file measured.
struct TMakingLibrary {
    decltype(&BeginBufMake) Begin = nullptr;
    decltype(&EndBufMake) End = nullptr;
    std::string Error;
};

const TMakingLibrary& Library() {
    static const TMakingLibrary library = [] {
        TMakingLibrary loaded;
        const char* chosen = std::getenv("TALO_BENCH_LIBRARY");
        const char* path = chosen && *chosen ? chosen : TALO_HELP_LIBRARY;
        void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            loaded.Error = std::string("cannot load ") + path;
            return loaded;
        }
        loaded.Begin = reinterpret_cast<decltype(&BeginBufMake)>(dlsym(handle, "BeginBufMake"));
        loaded.End = reinterpret_cast<decltype(&EndBufMake)>(dlsym(handle, "EndBufMake"));
        if (!loaded.Begin || !loaded.End) loaded.Error = std::string("no making in ") + path;
        return loaded;
    }();
    return library;
}

// Y, U and V of the first picture of `path` in the middle of the white and the black block.
struct TBlockValues {
    int White[3] = {}, Black[3] = {};
    bool Read = false;
};

TBlockValues ReadBlocks(const std::string& path) {
    TBlockValues values;
    TaloHelp::TDecoderStream video = TaloHelp::FindDecoderStream(path.c_str(), AVMEDIA_TYPE_VIDEO);
    if (!video.Input || avcodec_open2(video.Context.get(), video.Codec, nullptr) < 0) return values;
    TaloHelp::TPacket packet(av_packet_alloc());
    TaloHelp::TFrame frame(av_frame_alloc());
    bool draining = false;
    if (!packet || !frame ||
        !TaloHelp::ReceiveNextFrame(video, packet.get(), frame.get(), draining))
        return values;
    if (frame->format != AV_PIX_FMT_YUV420P) return values;
    const auto sample = [&](int x, int y, int* yuv) {
        yuv[0] = frame->data[0][y * frame->linesize[0] + x];
        yuv[1] = frame->data[1][y / 2 * frame->linesize[1] + x / 2];
        yuv[2] = frame->data[2][y / 2 * frame->linesize[2] + x / 2];
    };
    const int y = kBlockTop + kBlock / 2;
    sample(kBlockLeft + kBlock / 2, y, values.White);
    sample(kBlockLeft + kBlock + kBlock / 2, y, values.Black);
    values.Read = true;
    return values;
}

// state.range(0) frames a run.
void BM_MakeThroughBeginBufMake(benchmark::State& state) {
    const TMakingLibrary& library = Library();
    if (!library.Error.empty()) {
        state.SkipWithError(library.Error.c_str());
        return;
    }
    UseFreshSettings();
    const int frames = int(state.range(0));
    const std::string path = Output("-make.mpg");
    std::vector<uint8_t> buffer(size_t(kWidth) * kHeight * 3);
    for (auto _ : state) {
        int32_t produced = 0, consumed = 0;
        char* frame = reinterpret_cast<char*>(buffer.data());
        int64_t position = 0, stopLimit = int64_t{600} * 10000000;
        if (!library.Begin("", path.c_str(), "", "", 0, 0, 0, &produced, &consumed, &frame,
                           &position, &stopLimit, 0, 0, 13, kWidth, kHeight, kRate)) {
            state.SkipWithError("BeginBufMake failed");
            return;
        }
        for (int k = 0; k < frames; ++k) {
            while (TaloHelp::LoadCaller(&consumed) < TaloHelp::LoadCaller(&produced))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::memcpy(buffer.data(), Frames()[k % kPatterns].data(), buffer.size());
            TaloHelp::StoreCaller(&produced, k + 1);
        }
        while (TaloHelp::LoadCaller(&consumed) < TaloHelp::LoadCaller(&produced))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        TaloHelp::StoreCaller<int32_t>(&consumed, -1);
        TaloHelp::StoreCaller<int32_t>(&produced, -1);
        if (!library.End()) state.SkipWithError("EndBufMake failed");
    }
    state.counters["fps"] =
        benchmark::Counter(double(frames) * state.iterations(), benchmark::Counter::kIsRate);
    const TBlockValues values = ReadBlocks(path);
    if (!values.Read) state.SkipWithError("cannot read the movie back");
    const char* names[] = {"Y", "U", "V"};
    for (int c = 0; c < 3; ++c) {
        state.counters[std::string("white") + names[c]] = values.White[c];
        state.counters[std::string("black") + names[c]] = values.Black[c];
    }
    state.counters["exact"] = values.White[0] == 235 && values.Black[0] == 16 &&
                              values.White[1] == 128 && values.White[2] == 128 &&
                              values.Black[1] == 128 && values.Black[2] == 128;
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

// One DVD frame (bottom-up B G R) into the MPEG encoders' 4:2:0 pictures, on one core: 0 as the
// movie writer converts, 1 through swscale's exact path, 2 through swscale's default path.
void BM_ConvertDvdFrame(benchmark::State& state) {
    TaloHelp::TFrame picture(av_frame_alloc());
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = kWidth;
    picture->height = kHeight;
    if (av_frame_get_buffer(picture.get(), 0) < 0) {
        state.SkipWithError("no picture buffer");
        return;
    }
    const int stride = kWidth * 3;
    const auto top = [&](int k) {
        return Frames()[k % kPatterns].data() + size_t(kHeight - 1) * stride;
    };
    int k = 0;
    if (state.range(0) == 0) {
        auto converter =
            TaloHelp::TRgbPictureConverter::Create(kWidth, kHeight, AV_PIX_FMT_YUV420P);
        for (auto _ : state) {
            converter->Convert(top(k++), -stride, picture.get());
            benchmark::DoNotOptimize(picture->data[0][0]);
        }
        return;
    }
    const int flags =
        state.range(0) == 1 ? TaloHelp::PictureConversionFlags(AV_PIX_FMT_YUV420P) : SWS_BILINEAR;
    TaloHelp::TScaler scaler(sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR24, kWidth, kHeight,
                                            AV_PIX_FMT_YUV420P, flags, nullptr, nullptr, nullptr));
    for (auto _ : state) {
        const uint8_t* planes[4] = {top(k++), nullptr, nullptr, nullptr};
        const int strides[4] = {-stride, 0, 0, 0};
        sws_scale(scaler.get(), planes, strides, 0, kHeight, picture->data, picture->linesize);
        benchmark::DoNotOptimize(picture->data[0][0]);
    }
}

} // namespace

BENCHMARK(BM_ConvertDvdFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FFmpegFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MakeThroughBeginBufMake)->Arg(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
// Half a minute of a DVD, made once: the run the library is compared by.
BENCHMARK(BM_MakeThroughBeginBufMake)
    ->Arg(750)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
