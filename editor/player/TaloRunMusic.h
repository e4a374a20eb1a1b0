// A music clip, or the sound of a video clip, while the player runs (layer 7). In a movie being
// made it hands the clip to the media library as a music track and fades the track's levels
// once a frame; in preview it plays the clip on an audio preview player, without fades. A
// karaoke lyric file plays the song beside it and shows its lyric over the picture.
//
// The preview follows the movie's tracks: a player plays the latest of its clips that has begun
// and not ended, and a clip it replaced that is still due comes back when the later ones have
// ended, at its place then. A clip whose sound cannot be played leaves the one heard playing,
// and a clip the run reaches after its end plays nothing.
#pragma once

#include "TaloBaseRun.h"
#include "TaloMusicPlayer.h"
#include "TaloMusicRecorder.h"
#include "TaloOkDemo.h"

#include <memory>
#include <string>

class TTaloRunMusic : public TTaloRunBaseAnimate {
public:
    static constexpr int32_t RunLayer = 7;
    // Fades are their whole seconds plus this, ms.
    static constexpr int32_t FadeExtraMs = 100;

    // `channel` 0 is background music (track B, the second preview player), 1 foreground music
    // and video sound (track A, the first player). A karaoke lyric file plays its sound file and,
    // given karaoke styles, shows its lyric, also when the sound file is missing. Nothing is
    // played when the sound file is missing. The clip is reached at `playTime`; a preview plays
    // it from where the clock has got to once the object is ready, or, `held`, once HearLatest
    // asks for it.
    TTaloRunMusic(TkvDx8* dx8, bool making, int32_t channel, const std::string& file,
                  const TaloAnimate::TTaloOkType* okType, int32_t fadeOutSeconds,
                  int32_t fadeInSeconds, uint32_t rightVolume, uint32_t leftVolume,
                  int32_t duration, int32_t clipOut, int32_t clipIn, int32_t start,
                  int32_t playTime, TMusicTrackCalls calls = {}, bool held = false);
    ~TTaloRunMusic() override;
    TTaloRunMusic(const TTaloRunMusic&) = delete;
    TTaloRunMusic& operator=(const TTaloRunMusic&) = delete;
    // The lyric at t − start, and the fades of a making track; between them the track is at the
    // clip's levels.
    void Run(int32_t t) override;
    // Sound alone draws nothing; a lyric is wiped as it is sung.
    TRunLook Look() const override { return Karaoke ? TRunLook::Moving : TRunLook::Unseen; }
    // A lyric that would show at t as it shows now (a title, a pause between notes or lines)
    // is still.
    TRunLook LookAt(int32_t t) override;
    // The levels go on; the lyric stays as it was drawn.
    void SkipFrame(int32_t t) override { RunTrack(t - StartTime); }
    // The preview player of `channel` plays the latest of its clips at its place at t, unless it
    // plays it already; a clip that cannot be played is passed over for the one before it.
    static void HearLatest(int32_t channel, int32_t t);

    uint32_t LeftVolume, RightVolume;
    int32_t FadeIn, FadeOut; // ms
    std::string FileName, SoundFile, LyricFile;
    std::unique_ptr<TTaloOkDemo> Karaoke;      // a karaoke item's lyric
    std::unique_ptr<TTaloMusicDemo> Demo;      // preview
    std::unique_ptr<TTaloMusicRecorder> Track; // making

private:
    // The making track's fades at `d` ms into the item.
    void RunTrack(int32_t d);
    // HearLatest on the preview player numbered `player`, asked for at `asked` on the tick
    // clock: the time spent opening is played past, so the sound is where the run's clock is.
    static void Hear(int16_t player, int32_t t, uint32_t asked);

    int32_t clipIn_ = 0;
    bool heard_ = false;    // its sound is the one its player plays
    bool comeBack_ = false; // the clip heard over it has ended: heard again at the next run
    // The ended clip's sound until then, for this one to be opened over.
    std::unique_ptr<TTaloMusicDemo> replaced_;
};
