// The making speed of a photo slideshow through the editor's own path, next to FFmpeg's floor.
// The show: twenty generated photos of 640 × 480 to 3000 × 2000 (landscape, portrait and
// square), each 2 s at rest and then cross-faded into the next in 1 s (the last one 3 s), under
// a 60 s MP3: 60 s, 1500 frames at 25 a second. It is laid out on the timeline as one drop of
// the photos (each composed for the frame size), then made by the player's making run through
// the frame recorder and the media library into a DVD (720 × 576) or VCD (352 × 288) MPEG file,
// the frames presented to a preview panel as in the editor. The floor is the ffmpeg program
// encoding as many already decoded frames of that size (one raw RGB still, read again and again)
// with the same MP3 and its own disc settings (-target pal-dvd or pal-vcd) and automatic threads:
// what encoding alone costs, with no picture decoded or drawn. Preview is the same show played at
// wall clock time, as many frames as the loop can draw.
//
// Counters: fps (the show, or ffmpeg for the floor), floor_fps and ratio (fps / floor_fps, once
// the floor of the size has run in the same process), layout_s (the drop and its composing).
// LayOut times the laying out alone, again and again.
// For two cores: taskset -c 0,1 build/bench/slideshow_bench. TALO_SLIDESHOW_INPUTS=folder keeps
// the generated inputs between runs; TALO_SLIDESHOW_DRAW_ALL=1 makes the player draw every frame;
// TALO_SLIDESHOW_MESH=KIND joins the photos by the mesh transition KIND (0 to 44, on 40 × 30
// tiles) instead of cross fades.
// bench/slideshow-vs-melt.sh times whole processes of this show against melt's show of the same
// shape and against the floor, on all cores and on two.
#include "BmpFile.h"
#include "Prompt.h"
#include "TaloBaseInterfacePhoto.h"
#include "TaloBaseRun.h"
#include "TaloDisplay.h"
#include "TaloMixer.h"
#include "TaloProgramImage.h"
#include "TaloPublic.h"
#include "TaloPublicRecords.h"
#include "TaloPublicResources.h"
#include "TaloRecorderLink.h"
#include "ZonStream.h"
#include "kvDx8.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRadialGradient>

#include <benchmark/benchmark.h>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPhotos = 20, kRestMs = 2000, kFadeMs = 1000, kShowMs = 60000, kRate = 25;
constexpr int kPreviewPanelWidth = 352, kPreviewPanelHeight = 289;
constexpr int kPreviewSeconds = 4;

// Sizes of the generated photos, used in turn.
constexpr struct {
    int Width, Height;
} kPhotoSizes[] = {{3000, 2000}, {640, 480},   {2000, 3000}, {1600, 1600}, {1024, 768},
                   {2400, 1800}, {1200, 1600}, {800, 800},   {2048, 1536}, {1500, 2000}};

// A photo-like picture: soft colour fields, shapes with edges and a little grain.
QImage PhotoPicture(int width, int height, int index) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QRadialGradient sky(width * 0.3, height * 0.2, std::max(width, height));
    sky.setColorAt(0, QColor::fromHsv((index * 37) % 360, 120, 240));
    sky.setColorAt(1, QColor::fromHsv((index * 37 + 150) % 360, 200, 60));
    painter.fillRect(image.rect(), sky);
    uint32_t seed = uint32_t(index) * 2654435761u + 1;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int k = 0; k < 40; ++k) {
        painter.setBrush(QColor::fromHsv(int(next() % 360), 160, 90 + int(next() % 160)));
        painter.setPen(Qt::NoPen);
        const int w = width / 12 + int(next() % uint32_t(width / 4));
        const int h = height / 12 + int(next() % uint32_t(height / 4));
        painter.drawEllipse(int(next() % uint32_t(width)) - w / 2,
                            int(next() % uint32_t(height)) - h / 2, w, h);
    }
    painter.end();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = int(next() % 17) - 8;
            const QRgb p = line[x];
            line[x] =
                qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                     std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    return image;
}

bool RunProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForStarted() && process.waitForFinished(-1) && process.exitCode() == 0;
}

// The generated inputs, made once per process in a temporary folder, or kept in the folder
// TALO_SLIDESHOW_INPUTS names (made there when missing), so that runs of whole processes
// time the show alone.
struct TInputs {
    fs::path Folder;
    std::vector<std::string> Photos;
    std::string Music, CrossFade;
    std::map<int, std::string> Stills; // raw RGB24 frames, by frame width
    bool Kept = false;
    bool Ready = false;

    TInputs() {
        const char* kept = std::getenv("TALO_SLIDESHOW_INPUTS");
        Kept = kept && *kept;
        Folder = Kept
                     ? fs::path(kept)
                     : fs::temp_directory_path() / ("talo-slideshow-" + std::to_string(::getpid()));
        fs::create_directories(Folder / "temp");
        for (int i = 0; i < kPhotos; ++i) {
            const auto& size = kPhotoSizes[i % std::size(kPhotoSizes)];
            const std::string path = (Folder / ("photo" + std::to_string(i) + ".jpg")).string();
            if (!Made(path,
                      [&] { return SavePicture(PhotoPicture(size.Width, size.Height, i), path); }))
                return;
            Photos.push_back(path);
        }
        for (int width : {720, 352}) {
            const int height = width == 720 ? 576 : 288;
            const std::string path = (Folder / ("still" + std::to_string(width) + ".rgb")).string();
            if (!Made(path, [&] { return SaveRaw(PhotoPicture(width, height, 0), path); })) return;
            Stills[width] = path;
        }
        Music = (Folder / "music.mp3").string();
        if (!Made(Music, [&] {
                return RunProgram("ffmpeg",
                                  {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                   "sine=frequency=330:sample_rate=44100:duration=60", "-ac", "2",
                                   "-c:a", "libmp3lame", "-b:a", "192k",
                                   QString::fromStdString(Music)});
            }))
            return;
        const char* mesh = std::getenv("TALO_SLIDESHOW_MESH");
        TaloPublic::TTaloExchangeParameter parameter;
        parameter.Family = 0, parameter.Kind = 1;
        if (mesh && *mesh) { // on a grid of 40 × 30 tiles, as mesh_transition_bench draws
            parameter.Family = 1, parameter.Kind = int16_t(std::atoi(mesh));
            parameter.Columns = 40, parameter.Rows = 30;
        }
        CrossFade = (Folder / (mesh && *mesh ? "mesh" + std::string(mesh) + ".Exc"
                                             : std::string("crossfade.Exc")))
                        .string();
        ZonFiles::TFileStream out(CrossFade, ZonFiles::TFileStream::TMode::Write);
        parameter.SaveToStream(out);
        ZonFiles::WriteInt16(out, 1);
        ZonFiles::WriteBmp(out, talo::TBitmap(8, 6));
        Ready = out.ok();
    }
    ~TInputs() {
        std::error_code error;
        fs::remove_all(Kept ? Folder / "temp" : Folder, error);
    }

    // A kept input is made once.
    template <class TMake> bool Made(const std::string& path, TMake make) {
        return (Kept && fs::exists(path)) || make();
    }
    static bool SavePicture(const QImage& picture, const std::string& path) {
        return picture.save(QString::fromStdString(path), "JPG", 90);
    }
    // The frame as ffmpeg's rawvideo input reads it: rgb24 rows, top first, unpadded.
    static bool SaveRaw(const QImage& picture, const std::string& path) {
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
        std::ofstream out(path, std::ios::binary);
        for (int y = 0; y < rgb.height(); ++y)
            out.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
        return bool(out.flush());
    }
};

TInputs& Inputs() {
    static TInputs inputs;
    return inputs;
}

// The editor's settings for a run at `width` × `height`, with fresh encoder settings.
void UseFrameSize(int width, int height) {
    using namespace TaloPublic;
    ::setenv("TALO_REGISTRY", (Inputs().Folder / "registry.json").c_str(), 1);
    AviFrameWidth = MakeWidth = width;
    AviFrameHeight = MakeHeight = height;
    AviFrameRate = kRate;
    GopSize = 13;
    TextureWidth = int(std::bit_ceil(unsigned(width)));
    TextureHeight = int(std::bit_ceil(unsigned(height)));
    FrameAspect = float(width) / float(height);
    AutoAddForm = false;
    AutoAddExchange = true;
    AutoIndexPhoto = true;
    AutoProgramLength = true;
    UseBackPicture = false;
    TempDirectory = (Inputs().Folder / "temp").string();
    ExchangeList = {Inputs().CrossFade};
    AltExchangesActive = false;
}

// The show laid out as the editor lays out a drop of the photos and a drop of the music.
std::unique_ptr<TTaloProgramImage> LayOutShow() {
    auto program = std::make_unique<TTaloProgramImage>(1000, 300);
    std::string drop;
    for (const std::string& photo : Inputs().Photos)
        drop += (drop.empty() ? "" : "\r\n") + photo;
    program->AddToTrack1(0, drop);
    auto& track = program->Track1();
    for (size_t i = 0; i < track.size(); ++i) {
        const bool exchange = dynamic_cast<TTaloIExchange*>(track[i].get()) != nullptr;
        track[i]->SetLength(exchange                ? kFadeMs
                            : i + 1 == track.size() ? kRestMs + kFadeMs
                                                    : kRestMs);
    }
    program->PackTrack1();
    program->Remeasure();
    program->AddBackgroundMusic(0, Inputs().Music);
    program->Arm->SetRangeStart(0);
    program->Arm->SetRangeEnd(kShowMs);
    return program;
}

// What the editor's main window holds for a run: the mixer, the preview panel and the device
// presenting to it.
struct TEditor {
    TFormMixer Mixer;
    TPreviewPanel Panel{nullptr};
    std::unique_ptr<TkvDx8> Device;

    TEditor(int width, int height) {
        FormMixer = &Mixer;
        Panel.resize(kPreviewPanelWidth, kPreviewPanelHeight);
        Panel.show();
        talo::TScriptedPrompts prompts;
        talo::TScopedPrompts installed(prompts);
        Device = std::make_unique<TkvDx8>(&Panel, false, width, height, 0, 0, true, true);
    }
    ~TEditor() { FormMixer = nullptr; }
};

std::map<int, double>& FloorFps() {
    static std::map<int, double> fps;
    return fps;
}

bool Prepare(benchmark::State& state, int width, int height) {
    if (!Inputs().Ready) {
        state.SkipWithError("the inputs could not be made (is ffmpeg installed?)");
        return false;
    }
    UseFrameSize(width, height);
    return true;
}

void ReportRatio(benchmark::State& state, int width, double fps) {
    state.counters["fps"] = fps;
    if (FloorFps().count(width)) {
        state.counters["floor_fps"] = FloorFps()[width];
        state.counters["ratio"] = fps / FloorFps()[width];
    }
}

void BM_Floor(benchmark::State& state) {
    const int width = int(state.range(0)), height = width == 720 ? 576 : 288;
    if (!Prepare(state, width, height)) return;
    const std::string output = (Inputs().Folder / "floor.mpg").string();
    const int frames = kShowMs * kRate / 1000;
    // One decoded still, read again and again: the encoder is all that works.
    QStringList arguments = {"-nostdin", "-loglevel", "error", "-y", "-f", "rawvideo"};
    arguments << "-pix_fmt"
              << "rgb24"
              << "-video_size" << QString("%1x%2").arg(width).arg(height) << "-framerate"
              << QString::number(kRate) << "-stream_loop"
              << "-1";
    arguments << "-i" << QString::fromStdString(Inputs().Stills[width]) << "-i"
              << QString::fromStdString(Inputs().Music);
    arguments << "-frames:v" << QString::number(frames) << "-target"
              << (width == 720 ? "pal-dvd" : "pal-vcd") << QString::fromStdString(output);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool made = RunProgram("ffmpeg", arguments);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (!made) state.SkipWithError("ffmpeg failed");
    }
    FloorFps()[width] = frames / seconds;
    state.counters["fps"] = frames / seconds;
}

void BM_Show(benchmark::State& state) {
    const int width = int(state.range(0)), height = width == 720 ? 576 : 288;
    if (!Prepare(state, width, height)) return;
    const std::string output = (Inputs().Folder / "show.mpg").string();
    double fps = 0, layout = 0;
    for (auto _ : state) {
        TEditor editor(width, height);
        if (!editor.Device->Ready) return state.SkipWithError("no device");
        const auto laying = Clock::now();
        auto program = LayOutShow();
        layout = std::chrono::duration<double>(Clock::now() - laying).count();

        TTaloDemoer player(editor.Device.get(), program.get(), MediaLibraryRecorders());
        // TALO_SLIDESHOW_DRAW_ALL=1 draws every frame, for the share of the repeated ones.
        player.RepeatUnchangedFrames = !std::getenv("TALO_SLIDESHOW_DRAW_ALL");
        player.SetMaking(true);
        player.SetOutputFile(output);
        const auto start = Clock::now();
        if (!player.Start()) return state.SkipWithError("the making run did not start");
        int frames = 0;
        while (player.Running()) {
            frames += player.Tick();
            QCoreApplication::processEvents();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (!player.MovieMade()) return state.SkipWithError(player.TakeResultText().c_str());
        fps = frames / seconds;
        state.counters["frames"] = frames;
        state.counters["repeated"] = player.RepeatedFrames;
    }
    state.counters["layout_s"] = layout;
    ReportRatio(state, width, fps);
}

// Laying out the show alone: the drop of the photos (decoded and composed for the frame size)
// and of the music, as the editor lays them out before a run.
void BM_LayOut(benchmark::State& state) {
    const int width = int(state.range(0)), height = width == 720 ? 576 : 288;
    if (!Prepare(state, width, height)) return;
    TFormMixer mixer;
    FormMixer = &mixer;
    for (auto _ : state)
        benchmark::DoNotOptimize(LayOutShow());
    FormMixer = nullptr;
}

// Preview: the show from its start, drawn at wall clock time as fast as frames come.
void BM_Preview(benchmark::State& state) {
    const int width = int(state.range(0)), height = width == 720 ? 576 : 288;
    if (!Prepare(state, width, height)) return;
    double fps = 0;
    for (auto _ : state) {
        TEditor editor(width, height);
        if (!editor.Device->Ready) return state.SkipWithError("no device");
        auto program = LayOutShow();
        TTaloDemoer player(editor.Device.get(), program.get(), MediaLibraryRecorders());
        const auto start = Clock::now();
        if (!player.Start()) return state.SkipWithError("the preview did not start");
        int frames = 0;
        while (player.Running() && Clock::now() - start < std::chrono::seconds(kPreviewSeconds)) {
            frames += player.Tick();
            QCoreApplication::processEvents();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        player.RequestStop();
        player.Tick();
        fps = frames / seconds;
    }
    state.counters["fps"] = fps;
}

} // namespace

// The floor of each size runs before the show of that size, so the show reports its ratio.
BENCHMARK(BM_Floor)->Arg(720)->Arg(352)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Show)->Arg(720)->Arg(352)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LayOut)->Arg(720)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Preview)->Arg(352)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
