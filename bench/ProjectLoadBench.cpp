// Opening a large project as the editor opens one. The program: 400 photos (small generated
// JPEGs, landscape and portrait) with the 399 transitions the editor puts between them (strips
// of 30 frames of 80 × 60, as the program folder's presets have), a background song, 100
// foreground songs and 100 decorations (particle presets and flying pictures): 1,000 items,
// laid out through the timeline's own drops and saved by the project writer. Each iteration
// opens it into a fresh timeline shown by its widgets, as "打开" does: the project reader, the
// items and their widgets, each picture's composed picture written to the temporary folder,
// and the first paint of the panel. Nothing is composed again (the project was saved at the
// present frame size).
//
// The argument is the number of other files in the temporary folder, as the composed pictures
// of killed runs leave there (400 a run of this program): 0, and 12,000.
//
// Counters: cpu_s (the process's processor time, every thread), items, project_mb.
// TALO_PROJECT_INPUTS=folder keeps the generated project between runs.
#include "BmpFile.h"
#include "Prompt.h"
#include "TaloAnimateFlyData.h"
#include "TaloAnimateText.h"
#include "TaloBaseInterfacePhoto.h"
#include "TaloMediaKind.h"
#include "TaloMixer.h"
#include "TaloProgramImage.h"
#include "TaloProgramView.h"
#include "TaloProjectFile.h"
#include "TaloPublic.h"
#include "TaloPublicRecords.h"
#include "TaloPublicResources.h"
#include "ZonFiles.h"
#include "ZonStream.h"

#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPhotos = 400, kSongs = 100, kDecorations = 100;
constexpr int kItems = 2 * kPhotos - 1 + 1 + kSongs + kDecorations;
constexpr int kPanelWidth = 1000, kPanelHeight = 300;
constexpr int kStripFrames = 30, kStripFrameWidth = 80, kStripFrameHeight = 60;
constexpr int64_t kSongMs = 30000;

double ProcessCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A small photo: a gradient of its own colours with a disc, landscape or portrait.
QImage Photo(int index) {
    const bool portrait = index % 3 == 2;
    QImage image(portrait ? 120 : 160, portrait ? 160 : 120, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, image.width(), image.height());
    sky.setColorAt(0, QColor::fromHsv((index * 37) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((index * 37 + 150) % 360, 200, 70));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv((index * 91) % 360, 160, 200));
    painter.drawEllipse(image.rect().center(), image.width() / 4, image.height() / 5);
    return image;
}

// A strip of `frames` frames stacked top to bottom, each its own shade.
talo::TBitmap Strip(int frames, uint32_t colour) {
    talo::TBitmap strip(kStripFrameWidth, kStripFrameHeight * frames);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < kStripFrameHeight; ++y) {
            uint8_t* row = strip.ScanLine(f * kStripFrameHeight + y);
            for (int x = 0; x < kStripFrameWidth; ++x) {
                row[3 * x] = uint8_t(colour + 8 * f);
                row[3 * x + 1] = uint8_t((colour >> 8) + x);
                row[3 * x + 2] = uint8_t((colour >> 16) + y);
            }
        }
    return strip;
}

TaloPublic::TTaloAnimatePar DecorationPar(int type, int life) {
    TaloPublic::TTaloAnimatePar par;
    par.DecorationType = int16_t(type);
    par.Life = par.DefaultLife = life;
    par.Count = par.DefaultCount = 40;
    return par;
}

// The generated media and the saved project, made once per process in a temporary folder, or
// kept in the folder TALO_PROJECT_INPUTS names (made there when missing).
struct TInputs {
    fs::path Folder;
    std::string Project;
    bool Kept = false;
    bool Ready = false;
    int64_t ProjectBytes = 0;
    std::string Error;

    TInputs() {
        const char* kept = std::getenv("TALO_PROJECT_INPUTS");
        Kept = kept && *kept;
        Folder =
            Kept ? fs::path(kept)
                 : fs::temp_directory_path() / ("talo-projectload-" + std::to_string(::getpid()));
        fs::create_directories(Folder / "temp");
        Project = (Folder / "large.kv4").string();
        UseSettings();
        if (!(Kept && fs::exists(Project)) && !MakeProject()) return;
        std::error_code error;
        ProjectBytes = int64_t(fs::file_size(Project, error));
        Ready = !error;
    }
    ~TInputs() {
        std::error_code error;
        fs::remove_all(Kept ? Folder / "temp" : Folder, error);
    }

    std::string Path(const std::string& name) const { return (Folder / name).string(); }

    // A fresh editor's settings, its temporary pictures in this folder.
    void UseSettings() {
        using namespace TaloPublic;
        SetDefaults();
        AviFrameWidth = MakeWidth = 352;
        AviFrameHeight = MakeHeight = 288;
        AviFrameRate = 25;
        AutoAddForm = false;
        AutoAddExchange = true;
        AutoIndexPhoto = true;
        AutoProgramLength = true;
        TempDirectory = Path("temp");
        TempPictureCounter = 0;
        WorkDirectory = ZonFiles::AddBackslash(Folder.string());
        AltExchangesActive = false;
        // The songs' lengths, as the media library would measure them.
        talo::SetMediaLengthReader([](const std::string& path) -> int64_t {
            return ZonFiles::UpperExt(path) == ".MP3" ? kSongMs * 10000 : -1;
        });
    }

    bool MakeProject() {
        using namespace TaloPublic;
        ExchangeList.clear();
        for (int i = 0; i < 4; ++i) {
            const std::string path = Path("transition" + std::to_string(i) + ".Exc");
            ZonFiles::TFileStream out(path, ZonFiles::TFileStream::TMode::Write);
            TTaloExchangeParameter parameter;
            parameter.Family = 1;
            parameter.Kind = int16_t(i);
            parameter.Columns = 40;
            parameter.Rows = 30;
            parameter.SaveToStream(out);
            ZonFiles::WriteInt16(out, kStripFrames);
            ZonFiles::WriteBmp(out, Strip(kStripFrames, 0x203040u * uint32_t(i + 1)));
            if (!out.ok()) return Fail("cannot write " + path);
            ExchangeList.push_back(path);
        }
        std::vector<std::string> decorations;
        for (int i = 0; i < 3; ++i) {
            const std::string path = Path("decoration" + std::to_string(i) + ".Ani");
            ZonFiles::TFileStream out(path, ZonFiles::TFileStream::TMode::Write);
            DecorationPar(3 + i, 9000).SaveToStream(out);
            ZonFiles::WriteInt16(out, kStripFrames);
            ZonFiles::WriteBmp(out, Strip(kStripFrames, 0x402010u * uint32_t(i + 1)));
            if (!out.ok()) return Fail("cannot write " + path);
            decorations.push_back(path);
        }
        {
            const std::string path = Path("flying.Fni");
            const std::string picture = Path("flying.jpg");
            if (!Photo(7).save(QString::fromStdString(picture), "JPG", 90))
                return Fail("cannot write " + picture);
            ZonFiles::TFileStream out(path, ZonFiles::TFileStream::TMode::Write);
            DecorationPar(36, 9000).SaveToStream(out);
            ZonFiles::WriteInt16(out, kStripFrames);
            ZonFiles::WriteBmp(out, Strip(kStripFrames, 0x102030u));
            TaloAnimate::WriteCreativeHeader(out, path);
            TaloAnimate::TTaloFlyBmpData fly;
            fly.FlyFile = picture;
            fly.KeyFrames.resize(4);
            for (size_t k = 0; k < fly.KeyFrames.size(); ++k)
                fly.KeyFrames[k].KeyTime = uint32_t(3000 * k);
            fly.SaveToStream(out);
            if (!out.ok()) return Fail("cannot write " + path);
            decorations.push_back(path);
        }
        std::string photos;
        for (int i = 0; i < kPhotos; ++i) {
            const std::string path = Path("photo" + std::to_string(i) + ".jpg");
            if (!Photo(i).save(QString::fromStdString(path), "JPG", 90))
                return Fail("cannot write " + path);
            photos += path + "\r\n";
        }
        std::vector<std::string> songs;
        for (int i = 0; i <= kSongs; ++i) {
            songs.push_back(Path("song" + std::to_string(i) + ".mp3"));
            std::ofstream(songs.back(), std::ios::binary) << std::string(1000, 'm');
        }

        TFormMixer mixer;
        FormMixer = &mixer;
        TTaloProgramImage program(kPanelWidth, kPanelHeight);
        program.AddToTrack1(0, photos);
        program.AddBackgroundMusic(0, songs[0] + "\r\n");
        for (int i = 0; i < kSongs; ++i)
            program.AddForegroundMusic(MsToUnits(int(i * (kSongMs + 2000))),
                                       songs[size_t(i + 1)] + "\r\n");
        for (int i = 0; i < kDecorations; ++i)
            program.AddDecoration(MsToUnits(i * 12000), 30,
                                  decorations[size_t(i) % decorations.size()] + "\r\n");
        FormMixer = nullptr;
        size_t items = 0;
        for (int t = 0; t < TTaloProgramImage::TrackCount; ++t)
            items += program.Track(t).size();
        if (items != size_t(kItems))
            return Fail("the program has " + std::to_string(items) + " items, not " +
                        std::to_string(kItems));
        return TaloProject::SaveProject(program, Project) || Fail("cannot save " + Project);
    }

    bool Fail(const std::string& error) {
        Error = error;
        return false;
    }
};

TInputs& Inputs() {
    static TInputs inputs;
    return inputs;
}

// What the editor holds while a project opens: the mixer, the program panel and the timeline
// it shows.
struct TEditor {
    TFormMixer Mixer;
    QWidget Panel;
    std::unique_ptr<TTaloProgramImage> Timeline;
    std::unique_ptr<TTaloProgramView> View;

    TEditor() {
        ::FormMixer = &Mixer;
        Panel.resize(kPanelWidth, kPanelHeight);
        Timeline = std::make_unique<TTaloProgramImage>(kPanelWidth, kPanelHeight);
        View = std::make_unique<TTaloProgramView>(*Timeline, &Panel);
        Panel.show();
        QCoreApplication::processEvents();
    }
    ~TEditor() {
        View.reset();
        Timeline.reset();
        ::FormMixer = nullptr;
    }
};

// Files in the temporary folder beside this process's own, named as a killed run of the editor
// leaves its composed pictures; they go with the object.
class TLeftovers {
public:
    explicit TLeftovers(int count) {
        for (int i = 0; i < count; ++i) {
            files_.push_back(ZonFiles::AddBackslash(TaloPublic::TempDirectory) + "Tmp" +
                             std::to_string(kDeadRunPid + i / kPhotos) + "-" +
                             std::to_string(i % kPhotos) + ".bmp");
            std::ofstream(files_.back(), std::ios::binary) << "BM";
        }
    }
    ~TLeftovers() {
        std::error_code error;
        for (const std::string& file : files_)
            fs::remove(file, error);
    }

private:
    static constexpr int kDeadRunPid = 4000000; // runs that have ended
    std::vector<std::string> files_;
};

void BM_OpenProject(benchmark::State& state) {
    if (!Inputs().Ready) return state.SkipWithError(Inputs().Error.c_str());
    Inputs().UseSettings();
    const TLeftovers leftovers(int(state.range(0)));
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts installed(prompts);
    double cpu = 0;
    size_t items = 0;
    for (auto _ : state) {
        auto editor = std::make_unique<TEditor>();
        const double cpuStart = ProcessCpuSeconds();
        const auto start = Clock::now();
        const bool opened = TaloProject::LoadProject(*editor->Timeline, Inputs().Project, true);
        QCoreApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        cpu += ProcessCpuSeconds() - cpuStart;
        if (!opened) return state.SkipWithError("the project did not open");
        items = 0;
        for (int t = 0; t < TTaloProgramImage::TrackCount; ++t)
            items += editor->Timeline->Track(t).size();
    }
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["items"] = double(items);
    state.counters["project_mb"] = double(Inputs().ProjectBytes) / 1e6;
}
BENCHMARK(BM_OpenProject)->Arg(0)->Arg(12000)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
