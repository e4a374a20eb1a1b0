/* The exported interface of the media library, the file "TaloHelp.bbb" that the programs link
 * and find beside themselves. Plain C functions bound by name.
 *
 * Conventions shared by every function:
 * - A Boolean result is one byte (TaloBool), 0 = failure; callers test only that byte.
 * - File names are UTF-8 paths of any length; a null name counts as empty.
 * - Positions and durations are 32-bit milliseconds, except GetMediaLength, which answers in
 *   64-bit 100-nanosecond units (-1 = cannot be read).
 * - Where a family exists twice, a slot (1 or 2; any other number fails) or a player flag
 *   (nonzero = player 1, zero = player 2) chooses the instance.
 * - Caller memory handed in by address (counters, clocks, levels, frame pointers) is read and
 *   written by the library's threads until the family's end function returns, never after.
 * - Every function runs on the caller's thread and is meant for one thread per program. */
#ifndef TALO_HELP_H
#define TALO_HELP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TALO_HELP_BUILDING)
#define TALO_HELP_API __attribute__((visibility("default")))
#else
#define TALO_HELP_API
#endif

typedef uint8_t TaloBool;

/* ---- Making a movie from the caller's frame buffer and music tracks; EndBufMake answers
 * TRUE when the movie was written and closed without an error. `offsetMs` is the time the
 * movie starts at on the caller's time line, on which the music tracks are placed ---- */
TALO_HELP_API TaloBool BeginBufMake(const char* audioStreamFile, const char* outputFile,
                                    const char* videoCompressor, const char* audioCompressor,
                                    uint8_t showVideoSettings, uint8_t showAudioSettings,
                                    int32_t offsetMs, int32_t* produced, int32_t* consumed,
                                    char** framePointer, int64_t* audioPosition, int64_t* stopLimit,
                                    int32_t reserved, uint8_t showMpegPages, int32_t outputKind,
                                    int32_t frameWidth, int32_t frameHeight, int32_t frameRate);
TALO_HELP_API TaloBool EndBufMake(void);
/* The smallest frame width and height BeginBufMake takes: one MPEG macroblock. The settings
 * offer no smaller side. */
enum { TaloMinFrameSide = 16 };

/* ---- Music tracks of a making run: refused (0) outside one, and for a file with no sound that
 * decodes, which leaves the track's sound as it was. `length` is the stop position in
 * the file, ms from its start (null: the whole file), and receives the one used; `fileStart`
 * is where the sound starts in the file and `timelineStart` where it is placed on the caller's
 * time line, the making run's offset at the movie's start (null: 0). The level bytes (0 to 255)
 * are read while the sound is mixed. ---- */
TALO_HELP_API TaloBool SetAudioA(const char* file, int32_t* length, int32_t* fileStart,
                                 int32_t* timelineStart, uint8_t* leftLevel, uint8_t* rightLevel);
TALO_HELP_API TaloBool SetAudioB(const char* file, int32_t* length, int32_t* fileStart,
                                 int32_t* timelineStart, uint8_t* leftLevel, uint8_t* rightLevel);

/* ---- Video players; OpenVideo answers the slot (1 or 2), 0 on failure ---- */
TALO_HELP_API int32_t OpenVideo(const char* file, int32_t* duration, int32_t* width,
                                int32_t* height, int32_t* frameTime, int32_t* delivered,
                                int32_t* wanted, char** framePointer, int32_t* start,
                                int32_t unused);
TALO_HELP_API TaloBool CloseVideo(int32_t slot);
TALO_HELP_API TaloBool PlayVideo(int32_t slot);
TALO_HELP_API TaloBool PauseVideo(int32_t slot);
TALO_HELP_API TaloBool StopVideo(int32_t slot);
TALO_HELP_API TaloBool GetVideoState(int32_t slot);
TALO_HELP_API TaloBool SeekVideo(int32_t slot, int32_t positionMs, int32_t unused);
/* From the next count on and until the slot closes, the counts of its frame hand-off are
 * milliseconds after the run's start instead of pictures: wanted := t asks for the picture on
 * screen t ms into the run. A caller that asks by time then gets the clip's own picture of that
 * time at any picture rate, where the whole-millisecond frame time only comes near it. */
TALO_HELP_API TaloBool CountVideoInMs(int32_t slot);

/* ---- Buffer preview (SeekBufBrow only answers whether the slot is 1 or 2) ---- */
TALO_HELP_API TaloBool BeginBufBrow(int32_t unused1, int32_t unused2, int32_t unused3,
                                    int32_t* produced, int32_t* consumed, char** framePointer,
                                    void* window, int32_t* slotOut, int32_t* durationOut,
                                    int32_t* start, int32_t unused4);
TALO_HELP_API TaloBool EndBufBrow(int32_t slot);
TALO_HELP_API TaloBool SeekBufBrow(int32_t slot, int32_t position);

/* ---- Audio preview players. AudioDemoBegin replaces the file a player has only once the new
 * one opens: a file that cannot be played leaves the old one playing ---- */
TALO_HELP_API TaloBool AudioDemoBegin(int32_t player, const char* file, int32_t* duration,
                                      int32_t* start);
TALO_HELP_API TaloBool AudioDemoEnd(int32_t player);
TALO_HELP_API TaloBool AudioDemoSeek(int32_t player, int32_t positionMs);
TALO_HELP_API int32_t AudioDemoGetPosition(int32_t player);
TALO_HELP_API TaloBool AudioDemoCommand(int32_t player, int32_t command);
TALO_HELP_API int32_t AudioDemoState(int32_t player);
TALO_HELP_API TaloBool PlayMusicFile(const char* file, int32_t* duration, int32_t* position,
                                     int32_t* command);

/* ---- File player (audio extraction) and media length ---- */
TALO_HELP_API TaloBool SetFiler(const char* sourceFile, const char* targetFile);
TALO_HELP_API TaloBool ClearFiler(void);
TALO_HELP_API TaloBool PlayFiler(void);
TALO_HELP_API TaloBool StopFiler(void);
TALO_HELP_API TaloBool GetFilerPlayying(void);
TALO_HELP_API TaloBool SeekFiler(int32_t positionMs);
TALO_HELP_API int32_t GetFilerPos(void);
TALO_HELP_API int32_t GetFilerLength(void);
TALO_HELP_API int64_t GetMediaLength(const char* file);

/* ---- Recording ---- */
TALO_HELP_API TaloBool BeginRecordAudio(const char* outputFile, int32_t unused1, int32_t unused2,
                                        int32_t mode, int32_t unused3, int32_t unused4);
TALO_HELP_API TaloBool StopRecordAudio(void);
TALO_HELP_API TaloBool PlayRecordAudio(void);

/* ---- Filter lists and encoder settings ---- */
/* Writes the category's names, each followed by '`', with no terminating zero; at most 1023
 * bytes, so a zeroed buffer of 1024 bytes always ends terminated. */
TALO_HELP_API TaloBool FindFilters(const char* category, char* buffer);
TALO_HELP_API TaloBool FindCFilter(void);
TALO_HELP_API TaloBool SetAviCompParament(const char* videoCompressor);
TALO_HELP_API int32_t SetLigosMpegParament(void);

/* ---- Remultiplexing, DV capture and AVI transcoding ---- */
TALO_HELP_API TaloBool MuxMpegBegin(const char* videoStreamFile, const char* audioStreamFile,
                                    const char* outputFile, int32_t unused1, int32_t unused2);
TALO_HELP_API TaloBool MuxMpegState(int32_t* position, int32_t* duration, int32_t* state);
TALO_HELP_API TaloBool MuxMpegEnd(void);
TALO_HELP_API TaloBool DVCaptureBegin(void);
TALO_HELP_API TaloBool DVCapturePlay(void);
TALO_HELP_API TaloBool DVCaptureStop(void);
TALO_HELP_API TaloBool DVCaptureEnd(void);
TALO_HELP_API TaloBool DVCaptureDoCommand(int32_t command);
TALO_HELP_API TaloBool fnAviMaker(const char* sourceFile, const char* outputFile, int32_t* command,
                                  void* progressWindow, void* unused, int32_t message);
TALO_HELP_API TaloBool fnAviBrow(const char* file, void* unused, int32_t* command,
                                 void* progressWindow, void* videoWindow, int32_t message);

/* ---- The program hands the library its dialogs ---- */
/* `ui` is a TaloHelp::THelpUi* that the program keeps alive while it is installed; null
 * restores the library's own choice (Qt dialogs with a display, default answers without). */
TALO_HELP_API void TaloHelpUseUi(void* ui);

#ifdef __cplusplus
}
#endif

#endif
