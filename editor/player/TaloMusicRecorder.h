// TTaloMusicRecorder: the editor's handle on one music track of a movie being made. It hands a
// clip of a music file (or the sound of a video) to the media library as track A or B, and owns
// the clip's level bytes, which the library reads while it mixes, so the player's fades reach
// the movie. The hand-over itself is documented with the library's music tracks.
#pragma once

#include "TaloHelp.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// The library's music-track functions; tests hand in fakes.
struct TMusicTrackCalls {
    decltype(&SetAudioA) SetA = SetAudioA;
    decltype(&SetAudioB) SetB = SetAudioB;
};

// Left and right level of one clip (0 to 255), written only through atomic stores. Each clip
// has its own: the library reads them while it mixes the clip, also while a later clip on the
// same track covers it and it fades out or waits to come back, and after the recorder is gone.
using TTrackLevels = std::array<uint8_t, 2>;

// Lets go of the level bytes of every clip handed over so far; a recorder still alive keeps its
// own. Called once the making run that reads them has ended.
void ReleaseHandedLevels();

// Added to the run's error lines, followed by the file, when the library refused a track.
inline constexpr const char* kMusicHandOverFailed = "音乐无法加入电影：";

class TTaloMusicRecorder {
public:
    // Hands the clip [clipIn, clipOut) of `file` over, to start at `fileStart` in the file and
    // at `playTime` in the program (the movie begins where its making run began); track B for
    // background music, A otherwise. The levels are clamped to 255.
    TTaloMusicRecorder(const std::string& file, uint32_t rightLevel, uint32_t leftLevel,
                       bool trackB, int32_t clipOut, int32_t clipIn, int32_t playTime,
                       int32_t fileStart, TMusicTrackCalls calls = {});
    // Frees the object only: the track plays on to its end, covered while a later hand-over on
    // the same track plays.
    ~TTaloMusicRecorder() = default;
    TTaloMusicRecorder(const TTaloMusicRecorder&) = delete;
    TTaloMusicRecorder& operator=(const TTaloMusicRecorder&) = delete;

    // Store the level and write it to the clip's level byte.
    void SetLeftVolume(uint32_t level);
    void SetRightVolume(uint32_t level);
    // The level bytes handed to the library.
    const TTrackLevels& Levels() const { return *levels_; }

    std::string FileName;
    int32_t TrackLength = 0;  // ms, the clip's length
    int32_t StopPosition = 0; // ms in the file where the clip ends; the library's answer
    int32_t PlayTime = 0;     // ms, where the track starts on the program's time line
    uint8_t LeftLevel = 0, RightLevel = 0;
    bool TrackB = false;
    bool Accepted = false; // the library took the track

private:
    int32_t fileStart_ = 0;
    std::shared_ptr<TTrackLevels> levels_;
};
