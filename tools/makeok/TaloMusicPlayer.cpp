/*
 * Wraps the media library's preview players and its audio recorder. Each TTaloMusicDemo opens a
 * file on one player, and a shared holder slot per player records which object opened it last. An
 * object that has lost its slot treats itself as closed and leaves the player alone.
 * TTaloAudioRecorder starts a recording into its output file and stops it on request or when
 * destroyed mid-recording. The library table can be replaced the same way as the extraction
 * tool's.
 */
#include "TaloMusicPlayer.h"

#include "Paths.h"

#include <atomic>

namespace {

const TTaloMusicLibrary kMediaLibrary{::AudioDemoBegin,       ::AudioDemoEnd,     ::AudioDemoSeek,
                                      ::AudioDemoGetPosition, ::AudioDemoCommand, ::AudioDemoState,
                                      ::BeginRecordAudio,     ::StopRecordAudio};

std::atomic<const TTaloMusicLibrary*>& Installed() {
    static std::atomic<const TTaloMusicLibrary*> library{&kMediaLibrary};
    return library;
}

// The output kind that asks the library for MPEG audio.
constexpr int32_t MpegAudioKind = 13;
constexpr int32_t StateRunning = 2;
constexpr int32_t CommandRun = 2, CommandPause = 1, CommandStop = 0;

// The object that opened each preview player last (index 0: the first player).
TTaloMusicDemo*& HolderOf(int16_t player) {
    static TTaloMusicDemo* holders[2] = {nullptr, nullptr};
    return holders[player != 0 ? 0 : 1];
}

bool FileExists(const std::string& name) {
    return !name.empty() && !talo::FindExistingFile(name).empty();
}

} // namespace

const TTaloMusicLibrary& MusicLibrary() {
    return *Installed().load();
}

void SetMusicLibrary(const TTaloMusicLibrary* library) {
    Installed().store(library ? library : &kMediaLibrary);
}

TTaloMusicDemo::TTaloMusicDemo(const std::string& fileName, int16_t player) : Player(player) {
    Open(fileName);
}

TTaloMusicDemo::~TTaloMusicDemo() {
    // Ends the player only while this object still holds it, so destroying a displaced object does
    // not stop the file another object opened.
    if (Opened && HoldsPlayer()) MusicLibrary().AudioDemoEnd(Player);
    if (HolderOf(Player) == this) HolderOf(Player) = nullptr;
}

bool TTaloMusicDemo::HoldsPlayer() {
    if (HolderOf(Player) != this) Opened = false;
    return Opened;
}

void TTaloMusicDemo::RefreshPlaying() {
    Playing = MusicLibrary().AudioDemoState(Player) == StateRunning;
}

void TTaloMusicDemo::Open(const std::string& fileName) {
    FileName = fileName;
    // Ends whatever the player had open, even another object's file, and takes the slot before
    // checking the file. A failed open therefore still leaves this object as holder, with Opened
    // false.
    MusicLibrary().AudioDemoEnd(Player);
    HolderOf(Player) = this;
    Opened = false;
    Playing = false;
    if (!FileExists(fileName)) return;
    // The library fills Length and Position from the opened file.
    Opened = MusicLibrary().AudioDemoBegin(Player, fileName.c_str(), &Length, &Position) != 0;
}

void TTaloMusicDemo::OpenOver(const std::string& fileName) {
    FileName = fileName;
    Playing = false;
    // Unlike Open, this does not end the player first; the slot changes hands only when the new
    // file opens.
    Opened = FileExists(fileName) &&
             MusicLibrary().AudioDemoBegin(Player, fileName.c_str(), &Length, &Position) != 0;
    if (Opened)
        HolderOf(Player) = this;
    else if (HolderOf(Player) == this)
        MusicLibrary().AudioDemoEnd(Player); // its own earlier file: no object would end it
}

void TTaloMusicDemo::Play() {
    if (Position == -1) Position = 0;
    if (!FileExists(FileName) || !HoldsPlayer()) return;
    MusicLibrary().AudioDemoCommand(Player, CommandRun);
    RefreshPlaying();
}

void TTaloMusicDemo::Pause() {
    if (!HoldsPlayer()) return;
    MusicLibrary().AudioDemoCommand(Player, CommandPause);
    RefreshPlaying();
}

void TTaloMusicDemo::Stop() {
    if (!HoldsPlayer()) return;
    MusicLibrary().AudioDemoCommand(Player, CommandStop);
    RefreshPlaying();
}

void TTaloMusicDemo::Seek(int32_t ms) {
    // The position is stored even when the player is not held, so a later GetPosition returns it
    // unchanged.
    Position = ms;
    if (HoldsPlayer()) MusicLibrary().AudioDemoSeek(Player, ms);
}

int32_t TTaloMusicDemo::GetPosition() {
    if (HoldsPlayer()) Position = MusicLibrary().AudioDemoGetPosition(Player);
    return Position;
}

bool TTaloMusicDemo::IsPlaying() {
    // A displaced object reports not playing without asking the library, whatever the player is
    // doing for its new holder.
    if (HoldsPlayer())
        RefreshPlaying();
    else
        Playing = false;
    return Playing;
}

TTaloAudioRecorder::~TTaloAudioRecorder() {
    // Stops the library's recording when the recorder goes away, so it is not left running.
    if (Recording) Stop();
}

bool TTaloAudioRecorder::Start() {
    // The library takes the music file's place in its arguments without reading it.
    Recording = MusicLibrary().BeginRecordAudio(OutputFile.c_str(), 0, Reserved, MpegAudioKind,
                                                FirstLevel, SecondLevel) != 0;
    // A start that failed may leave a half-built recording in the library: release it.
    if (!Recording) MusicLibrary().StopRecordAudio();
    return Recording;
}

void TTaloAudioRecorder::Stop() {
    MusicLibrary().StopRecordAudio();
    Recording = false;
}
