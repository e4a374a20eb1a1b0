#include "SampleSong.h"

#include "SampleMedia.h"
#include "TaloOKTYPE.h"
#include "TaloOkTiming.h"
#include "TextCodec.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace samplesong {

namespace {

constexpr int IntroBeats = 8; // the title, then the countdown dots on the last five beats
constexpr int BeatsPerLine = LineCharacters + 1; // a rest after every line
constexpr int32_t DotHoldMs = 300;

// The lyric as the timing tool's memo holds it: ':' a title, ',' an upper-row line, anything
// else a lower-row line; "男:" and "女:" name the singers.
const char* const Lines[] = {
    ":月亮船", ",男:月亮弯弯像小船", "女:载着星星过山川", ",风儿轻轻唱着歌", "梦里花开满山坡",
};

// One note a beat (0: a rest): an intro, then one note for every lyric character.
const TSampleMelody Melody = {{
    261.6, 329.6, 392.0, 523.3, 0,     0,     0,     0,      // intro and countdown
    329.6, 392.0, 440.0, 440.0, 392.0, 329.6, 392.0, 0,      // 月亮弯弯像小船
    293.7, 329.6, 392.0, 329.6, 293.7, 261.6, 293.7, 0,      // 载着星星过山川
    392.0, 440.0, 523.3, 440.0, 392.0, 329.6, 392.0, 0,      // 风儿轻轻唱着歌
    329.6, 293.7, 261.6, 293.7, 329.6, 293.7, 261.6, 0, 0, 0 // 梦里花开满山坡
}};

TTaloOkDemoer TimedLyric() {
    TTaloOkDemoer song;
    std::vector<std::string> lines;
    for (const char* line : Lines)
        lines.push_back(talo::Utf8ToGbkOnly(line));
    song.TitleFont.Name = talo::Utf8ToGbkOnly("黑体");
    song.TitleFont.Size = 28;
    song.TitleFont.Color = 0x0000FFFF;
    song.LyricFont.Name = talo::Utf8ToGbkOnly("宋体");
    song.LyricFont.Size = 24;
    song.LyricFont.Color = 0x00C06000;
    song.TagColor = 0x0000FFFF;
    song.UpperSungColor = 0x00FF00FF;
    song.LowerSungColor = 0x000000FF;

    // A singer times the song in the timing tool: a dot key (5 to 9) shows a countdown dot while
    // it is held, a row key (1 upper, 2 lower) wipes one character of its row while it is held.
    int32_t now = 0;
    TTaloOkTiming timing(song, [&now] { return now; });
    timing.Start(lines, 0);
    auto tap = [&](int key, int32_t down, int32_t up) {
        now = down;
        timing.KeyDown(key);
        now = up;
        timing.KeyUp(key);
    };
    for (int dot = -5; dot <= -1; ++dot) {
        const int32_t down = (IntroBeats + dot) * BeatMs;
        tap('0' + 10 + dot, down, down + DotHoldMs);
    }
    for (int line = 0; line < 4; ++line)
        for (int character = 0; character < LineCharacters; ++character) {
            const int32_t down = LineStart(line) + character * BeatMs;
            tap(line % 2 ? '2' : '1', down, down + HoldMs);
        }
    return song;
}

bool Exists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::path(path), error);
}

} // namespace

int32_t LineStart(int line) {
    return (IntroBeats + line * BeatsPerLine) * BeatMs;
}

} // namespace samplesong

bool MakeSampleSong(const std::string& folder) {
    using namespace samplesong;
    bool ok = true;
    if (const std::string wav = folder + "/" + SoundFile; !Exists(wav))
        ok &= WriteSampleWav(wav, SampleTune(Melody, LengthMs / 1000.0));
    if (const std::string vok = folder + "/" + LyricFile; !Exists(vok)) {
        const bool saved = TimedLyric().SaveToFile(vok);
        if (!saved) std::fprintf(stderr, "cannot write %s\n", vok.c_str());
        ok &= saved;
    }
    return ok;
}
