// The editor's start clearing up after ended runs: RemoveLeftovers over the owner records of
// 0 and 1,000 runs that were killed, each of which had made a movie's temporary beside its target
// and two composed pictures in the temporary folder. Each run is a process of its own (forked,
// ended without clearing up), so its lock, its list and its files are what a killed run leaves.
#include "Leftovers.h"
#include "Paths.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct TFolders {
    fs::path root =
        fs::temp_directory_path() / ("talo-leftovers-bench-" + std::to_string(::getpid()));
    std::string records = (root / "running").string(), output = (root / "movies").string(),
                temp = (root / "temp").string();
    TFolders() {
        fs::create_directories(output);
        fs::create_directories(temp);
    }
    ~TFolders() {
        std::error_code error;
        fs::remove_all(root, error);
    }
};

// A run that made its temporaries and was killed: it ends without its destructors.
bool LeaveKilledRun(const TFolders& folders, int run) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        talo::SetOwnerRecordFolder(folders.records);
        talo::CreateTemporaryBeside(folders.output + "/movie" + std::to_string(run) + ".mpg");
        talo::RecordComposedPictures(folders.temp);
        for (int picture = 0; picture < 2; ++picture)
            std::ofstream(folders.temp + "/" + talo::ComposedPictureName(picture)) << "BM";
        ::_exit(0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void StartCleanUp(benchmark::State& state) {
    const int runs = int(state.range(0));
    TFolders folders;
    talo::SetOwnerRecordFolder(folders.records);
    for (auto _ : state) {
        state.PauseTiming();
        for (int run = 0; run < runs; ++run)
            if (!LeaveKilledRun(folders, run)) state.SkipWithError("no run left behind");
        state.ResumeTiming();
        const int removed = talo::RemoveLeftovers();
        state.PauseTiming();
        if (removed != runs * 3) state.SkipWithError("not every leftover removed");
        state.ResumeTiming();
    }
    talo::SetOwnerRecordFolder("");
}

} // namespace

BENCHMARK(StartCleanUp)->Arg(0)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
