#include "TaloRunMusic.h"

#include "Clock.h"
#include "Paths.h"
#include "TaloPublic.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The preview's clips whose sound is open, by preview player (0: the first one, foreground
// music and video sound; 1: the second, background music), in the order they began: the latest
// is the one heard. The editor's thread only.
std::vector<TTaloRunMusic*>& PreviewClips(int16_t player) {
    static std::vector<TTaloRunMusic*> clips[2];
    return clips[player != 0 ? 1 : 0];
}

std::string ExistingFile(const std::string& file) {
    return file.empty() ? "" : talo::FindExistingFile(file);
}

// A fade of `seconds` from an item, in ms: none below zero, at most what a time holds.
int32_t FadeMs(int32_t seconds) {
    return int32_t(std::clamp<int64_t>(int64_t(seconds) * 1000 + TTaloRunMusic::FadeExtraMs, 0,
                                       INT32_MAX));
}

} // namespace

TTaloRunMusic::TTaloRunMusic(TkvDx8* dx8, bool making, int32_t channel, const std::string& file,
                             const TaloAnimate::TTaloOkType* okType, int32_t fadeOutSeconds,
                             int32_t fadeInSeconds, uint32_t rightVolume, uint32_t leftVolume,
                             int32_t duration, int32_t clipOut, int32_t clipIn, int32_t start,
                             int32_t playTime, TMusicTrackCalls calls, bool held)
    : TTaloRunBaseAnimate(dx8, start, duration, RunLayer), LeftVolume(leftVolume),
      RightVolume(rightVolume), FadeIn(FadeMs(fadeInSeconds)), FadeOut(FadeMs(fadeOutSeconds)),
      FileName(file), clipIn_(clipIn) {
    const uint32_t asked = talo::GetTickCount();
    const std::string found = ExistingFile(file);
    if (found.empty()) return;
    if (talo::AsciiUpper(talo::ExtractFileExt(found)) == ".VOK") {
        if (okType) {
            LyricFile = found;
            Karaoke = std::make_unique<TTaloOkDemo>(dx8, *okType, clipIn, found);
        }
        SoundFile = ExistingFile(TaloPublic::FindSoundFile(found));
    } else {
        SoundFile = found;
    }
    if (SoundFile.empty()) return;
    // A run that reaches the clip after its start begins the sound at that place of the file.
    const int32_t fileStart = playTime - start + clipIn;
    if (making) {
        Track =
            std::make_unique<TTaloMusicRecorder>(SoundFile, rightVolume, leftVolume, channel == 0,
                                                 clipOut, clipIn, playTime, fileStart, calls);
    } else if (playTime - start < Duration) {
        // Opened only once it is to be heard: trying it never silences the clip heard.
        Demo = std::make_unique<TTaloMusicDemo>(int16_t(channel));
        PreviewClips(Demo->Player).push_back(this);
        if (!held) Hear(Demo->Player, playTime, asked);
    }
}

TTaloRunMusic::~TTaloRunMusic() {
    if (!Demo) return;
    std::vector<TTaloRunMusic*>& clips = PreviewClips(Demo->Player);
    const auto it = std::find(clips.begin(), clips.end(), this);
    if (it == clips.end()) return;
    clips.erase(it);
    if ((!heard_ && !comeBack_) || clips.empty()) return;
    // The clip it replaced comes back at its next run, when the player reaches it still due,
    // opened over this one's sound, so the sound output plays on from one to the other.
    TTaloRunMusic& back = *clips.back();
    back.comeBack_ = true;
    back.replaced_ = std::move(heard_ ? Demo : replaced_);
}

void TTaloRunMusic::HearLatest(int32_t channel, int32_t t) {
    Hear(int16_t(channel), t, talo::GetTickCount());
}

void TTaloRunMusic::Hear(int16_t player, int32_t t, uint32_t asked) {
    std::vector<TTaloRunMusic*>& clips = PreviewClips(player);
    while (!clips.empty()) {
        TTaloRunMusic& latest = *clips.back();
        if (latest.heard_) return;
        latest.comeBack_ = false;
        const int32_t fileMs = t - latest.StartTime + latest.clipIn_;
        latest.Demo->Position = fileMs;
        latest.Demo->OpenOver(latest.SoundFile);
        if (latest.Demo->Opened) {
            for (TTaloRunMusic* clip : clips)
                clip->heard_ = false;
            latest.heard_ = true;
            // The preview's clock went on while the lyric was drawn and the song opened: the
            // song begins where the clock is now, so the lyric drawn at the clock's time is sung.
            latest.Demo->Seek(fileMs + int32_t(talo::GetTickCount() - asked));
            latest.Demo->Play();
            return;
        }
        clips.pop_back(); // it cannot be played: the one before it is heard
    }
}

void TTaloRunMusic::Run(int32_t t) {
    const int32_t d = t - StartTime;
    if (Karaoke) Karaoke->Show(d);
    if (comeBack_ && Demo) {
        Hear(Demo->Player, t, talo::GetTickCount());
        replaced_.reset(); // ends the sound it replaced when nothing could be opened over it
    }
    RunTrack(d);
}

TRunLook TTaloRunMusic::LookAt(int32_t t) {
    if (!Karaoke) return TRunLook::Unseen;
    return Karaoke->ShowsTheSameAt(t - StartTime) ? TRunLook::Still : TRunLook::Moving;
}

void TTaloRunMusic::RunTrack(int32_t d) {
    if (!Track || d < 0) return;
    if (d >= Duration) {
        Track.reset(); // the library plays the track to its end
        return;
    }
    // The lower of the two ramps: a clip shorter than its fades rises and falls without a jump
    // where they meet; between them it plays at its own levels.
    const auto faded = [&](uint32_t level) {
        int64_t part = level;
        if (d < FadeIn) part = std::min(part, int64_t(level) * d / FadeIn);
        if (d > Duration - FadeOut)
            part = std::min(part, int64_t(level) * (Duration - d) / FadeOut);
        return uint32_t(part);
    };
    Track->SetLeftVolume(faded(LeftVolume));
    Track->SetRightVolume(faded(RightVolume));
}
