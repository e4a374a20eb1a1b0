// The file player's extraction: any bytes as a source (a program stream, or one wrapped in CD
// sectors), its sound copied whole into a file, then again from a position past the middle.
#include "FilePlayer.h"
#include "FuzzInput.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <thread>

namespace {

void CopyToTheEnd(TaloHelp::TFilePlayer& player) {
    if (!player.Play()) return;
    while (player.Playing())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    av_log_set_level(AV_LOG_QUIET);
    const std::string source = fuzzing::InputFile(data, size, ".mpg");
    const std::string target = source + ".mpa";
    TaloHelp::TFilePlayer& player = TaloHelp::FilePlayer();
    if (player.Set(source, target)) {
        CopyToTheEnd(player);
        if (player.PositionMs() < 0 || player.PositionMs() > player.LengthMs()) __builtin_trap();
        if (player.Seek(player.LengthMs() / 2 + 1)) CopyToTheEnd(player);
        player.Clear();
    }
    std::remove(target.c_str());
    return 0;
}
