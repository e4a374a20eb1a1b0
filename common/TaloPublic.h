// The shared state and helpers of every program: the settings kept in the settings store and the
// sizes derived from them, the random generator and its table of random values, colour
// conversions, and the relinking of files named by a moved project or preset.
#pragma once

#include "D3D8Types.h"
#include "TaloHelp.h"
#include "ZonFiles.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace TaloPublic {

using ZonFiles::TColor;

// ---- Settings (key "Software\Quelvo\Talo" of the settings store) ----
// Filled once at start-up and read-only afterwards, except where a comment says otherwise.
// Folders end without a separator unless noted.

// The settings store key every program shares.
inline constexpr const char* SettingsKey = "Software\\Quelvo\\Talo";

extern std::string VideoDirectory, PhotoDir, MusicDir, SaveDir, TempDirectory;
// The music pane's folder until one is chosen, in the program folder: the sample songs. Every
// program starts from it, so a settings tool that stores its defaults keeps the editor's pane.
inline constexpr const char* DefaultMusicFolder = "音乐/歌词曲目1";
extern std::string AviDefaultFile;
extern std::string BackPhoto, ExchangePhoto1, ExchangePhoto2, BackFaceBmpFile;
extern std::string AutoFmDirectory, AutoExcDirectory; // folders, one a line
extern std::string AviVCompName, AviACompName;
extern std::string HoltCommands; // "{caption|path}" entries one after another

extern bool AviVCompSet, AviACompSet;
extern bool VideoBrowMode, MusicBrowMode, PhotoBrowMode, FormBrowMode, ExchangeBrowMode,
    AnimateBrowMode;
extern bool BrowMediaLength, AutoAddExchange, AutoAddForm, AutoIndexPhoto, AutoProgramLength,
    UseBackPicture, DrawRulerLine;

extern int AviFrameWidth, AviFrameHeight, AviFrameRate, MakeWidth, MakeHeight;
extern TColor BackColor, RulerColor, RulerLineColor, RulerTextColor;
extern int16_t RulerUnit; // 1 to 5: 0.1 s, 0.5 s, one frame, 1 s, 10 s
extern TColor BackFaceColorWhite, BackFaceColorBlack, HeighLightColor, SelectedColor;
extern TColor BackFaceColorAnimate, BackFaceColorMusic, BackFaceColorPhoto, BackFaceColorExchange;
extern int16_t MoveSpeed; // the MPEG encoder's motion-speed parameter, 4 to 32
extern int BitRate;

// Usable ranges; a stored value outside them is replaced by its default when read.
// The smallest frame side is the media library's, so that every size offered makes a movie.
constexpr int MinFrameSide = TaloMinFrameSide, MaxFrameSide = 1024;
constexpr int MinFrameRate = 1, MaxFrameRate = 60;
constexpr int MinRulerUnit = 1, MaxRulerUnit = 5;
constexpr int MinMoveSpeed = 4, MaxMoveSpeed = 32;

// ---- Fixed folders and derived values ----

extern int ScreenWidth, ScreenHeight;
extern std::string FrameDirectory, ExchangeDirectory, AnimateDirectory, IconDirectory, OkFontFile;
// The user's own "OkFont.old" (in the user's data folder): read before the program folder's,
// written where the program folder is read-only.
extern std::string UserOkFontFile;
extern TColor FormColor;                // window colour of every form
extern int TextureWidth, TextureHeight; // powers of two not below the frame size
extern float FrameAspect;               // AviFrameWidth / AviFrameHeight
extern float ViewAspect, SceneAspect;   // aspect of the 3D projections
extern bool MakingNow;                  // set by the player while it makes a movie
extern bool ShowMpegPages;              // cleared by the batch after its first job
extern int16_t GopSize;                 // set with the encoder settings; 0 before
extern int TempPictureCounter;
extern bool AltFramesActive, AltExchangesActive; // set by the resource panel

// The window colour when there is no skin picture.
constexpr TColor DefaultFormColor = 0xECC6A2;

// The programs that compile this unit. The settings and extraction tools differ from the editor
// in three defaults (the compressors' names and the skin shades).
enum class TTaloProgram { Talo5, TaloMakeOk, TaloSet, TaloExcFilesP };

// The editor's start-up: random table, codec check, defaults, stored settings, resource lists,
// derived sizes.
void InitPublic();
// Every default, the fixed folders of the program folder and the screen size.
void SetDefaults(TTaloProgram program = TTaloProgram::Talo5);
// The editor's start: writes the program folder (and the skin picture's name when missing),
// then ReadSettings.
void LoadSettings();
// The tools' start: reads every stored setting over the defaults without writing the store,
// takes the frame size from the make size, derives FormColor.
void ReadSettings();
// The settings tool's writer: every setting except AviVCompSet, AviACompSet and the program
// folder (recorded by the editor at its start). False when the store could not be written.
bool SaveSettings();

// ---- Folders of the relinking (set by the readers of files that store absolute paths) ----

// The program folder now, ending in a separator.
extern std::string WorkDirectory;
// The program folder when the file being read was written.
extern std::string SavedWorkDirectory;
// The file's own path when it was written.
extern std::string SavedFilePath;
// The path from which the file is being read now.
extern std::string LoadedFilePath;

// The version this system writes into project and creative files.
inline constexpr const char* CurrentVersion = "Version4.0E";
// The version string of the project or creative file read last ("Version4.0E", "Version4.0");
// records whose layout changed between versions are read by it.
extern std::string FileVersion;
// The fifth string of the last creative header read; kept for its writer, read by nothing.
extern std::string CreativeReserved;

// The path of a stored file as it can be found now: the path itself when it exists, else the
// same place relative to the moved file (up to 17 folder levels above it), else relative to the
// moved program folder; unchanged when none exists. Windows-style stored paths are accepted and
// names that differ only in letter case are found.
std::string RelocateFile(const std::string& path);

// The sound file of a lyric file: the same name with the extension ".Mp3", ".WAV", ".WAVE",
// ".MPA", ".MPG" or ".DAT", the first that exists (found ignoring letter case); "" when none.
std::string FindSoundFile(const std::string& lyricFile);

// Whether a file is played as video where pictures and clips share a track: the video kind of
// the one media-kind table (letter case ignored).
bool IsVideoFile(const std::string& fileName);

// ---- Random values (GUI thread only) ----

// A linear congruential generator: seed := seed × 134775813 + 1; Random(n) = (seed × n) >> 32.
// Presets and decorations replay the same values from the same seed, so the formula is fixed.
extern uint32_t RandSeed;
void Randomize();      // seeds from the clock
int Random(int range); // 0 ≤ result < range; 0 when range ≤ 0
float RandomFloat(float hi, float lo);
D3DCOLOR RandomD3DColor();
void RandomMaterialColor(D3DCOLORVALUE& color);
void ColorToD3DColor(ZonFiles::TColor color, D3DCOLORVALUE& out);

constexpr int RandomTableSide = 65;
constexpr int RandomTableFloats = 18;
using TRandomRecord = std::array<float, RandomTableFloats>;

// Seeds the generator (from the clock, or from `seed` for reproducible runs) and fills the
// table: floats 0 to 12 and 14 to 17 of every record random in [0, 0.999999], float 13 zero.
void FillRandomTable(std::optional<uint32_t> seed = std::nullopt);
// Record number column × 65 + row, as the tile transitions read it; numbers outside the table
// are held to its ends.
const TRandomRecord& RandomTable(int record);

// ---- Cell sweeps of the grid transitions ----

// How far cell (row, column) of a columns × rows grid is from its turn in the sweep `pattern`
// at `progress`: 1 before its turn, falling linearly to 0 over `spread` places of the sweep.
// Patterns: 0 to 3 column or row order, 4 to 7 diagonal fronts from a corner, 8 edges to
// centre, 9 centre to edges, 13 all cells together, any other a random order taken from float
// 17 of RandomTable. Every cell reaches 0 by progress 1, whatever the grid's shape.
float CellProgress(int columns, int rows, float spread, float progress, int pattern, int row,
                   int column);

// Shows the about box modally (defined with the box, in TaloAbout).
void ShowAbout();

// Copies a rendered frame (`surface`: bottom-up B G R rows of surfaceWidth × 3 bytes) into the
// frame buffer (bottom-up rows of width × 3 bytes). The outermost pixels of the picture get a
// colour that changes from frame to frame (and on the sides from row to row); the rest of the
// frame comes from the surface, row by row, so a buffer wider than the surface gets the
// picture with the border colour beside it.
void CopySurfaceToFrame(const uint8_t* surface, int surfaceWidth, int surfaceHeight,
                        uint8_t* buffer, int width, int height);

} // namespace TaloPublic
