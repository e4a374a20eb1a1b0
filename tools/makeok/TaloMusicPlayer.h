// Objects over the media library's audio preview players and its microphone recorder:
// TTaloMusicDemo plays one music file on one of the two preview players, TTaloAudioRecorder
// records the microphone into an MPEG audio file. The karaoke timing tool uses both; the editor
// previews the timeline's music with TTaloMusicDemo.
#pragma once

#include "TaloHelp.h"

#include <cstdint>
#include <string>

// The library functions the wrappers call; tests hand in their own.
struct TTaloMusicLibrary {
    TaloBool (*AudioDemoBegin)(int32_t, const char*, int32_t*, int32_t*);
    TaloBool (*AudioDemoEnd)(int32_t);
    TaloBool (*AudioDemoSeek)(int32_t, int32_t);
    int32_t (*AudioDemoGetPosition)(int32_t);
    TaloBool (*AudioDemoCommand)(int32_t, int32_t);
    int32_t (*AudioDemoState)(int32_t);
    TaloBool (*BeginRecordAudio)(const char*, int32_t, int32_t, int32_t, int32_t, int32_t);
    TaloBool (*StopRecordAudio)();
};
const TTaloMusicLibrary& MusicLibrary();
// Installs `library` (nullptr restores the media library). The caller keeps it alive.
void SetMusicLibrary(const TTaloMusicLibrary* library);

// One music file on one preview player (a nonzero number is the first player, 0 the second).
// Objects on the same player replace each other's file; only the one that opened the player
// last may play, pause, stop, seek or end it, so an older object that is freed does not silence
// the newer one's sound.
class TTaloMusicDemo {
public:
    TTaloMusicDemo(const std::string& fileName, int16_t player);
    // A closed object that leaves its player as it is, until it opens a file with OpenOver.
    explicit TTaloMusicDemo(int16_t player) : Player(player) {}
    ~TTaloMusicDemo();
    TTaloMusicDemo(const TTaloMusicDemo&) = delete;
    TTaloMusicDemo& operator=(const TTaloMusicDemo&) = delete;

    void Open(const std::string& fileName);
    // Opens `fileName` in place of what the player has, which is ended only once the new file
    // is open: a file that cannot be played leaves another object's file playing.
    void OpenOver(const std::string& fileName);
    void Play();
    void Pause();
    void Stop();
    void Seek(int32_t ms);
    int32_t GetPosition();
    bool IsPlaying();

    std::string FileName;
    bool Playing = false;
    bool Opened = false;
    int32_t Length = 0;   // milliseconds, written by the library at open
    int32_t Position = 0; // the start handed to the library at open; then the last seek or read
    int16_t Player = 0;

private:
    // Still the object that opened its player last; an object that is not loses its file.
    bool HoldsPlayer();
    void RefreshPlaying();
};

// Records the microphone into OutputFile as MPEG audio while MusicFile plays.
class TTaloAudioRecorder {
public:
    TTaloAudioRecorder() = default;
    ~TTaloAudioRecorder();
    TTaloAudioRecorder(const TTaloAudioRecorder&) = delete;
    TTaloAudioRecorder& operator=(const TTaloAudioRecorder&) = delete;

    // False when the library cannot record; the recorder then stays idle.
    bool Start();
    void Stop();

    std::string MusicFile;
    std::string OutputFile;
    int32_t Reserved = 0; // handed on; the library does not use it
    uint8_t FirstLevel = 128, SecondLevel = 128;
    bool Recording = false;
};
