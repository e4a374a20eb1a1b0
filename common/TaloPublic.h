// The shared state and helpers of every program: the random generator and its table of random
// values, colour conversions, and the relinking of files named by a moved project or preset.
#pragma once

#include "D3D8Types.h"
#include "ZonFiles.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace TaloPublic {

// ---- Folders of the relinking (set by the readers of files that store absolute paths) ----

// The program folder now, ending in a separator.
extern std::string WorkDirectory;
// The program folder when the file being read was written.
extern std::string SavedWorkDirectory;
// The file's own path when it was written.
extern std::string SavedFilePath;
// The path from which the file is being read now.
extern std::string LoadedFilePath;

// The path of a stored file as it can be found now: the path itself when it exists, else the
// same place relative to the moved file (up to 17 folder levels above it), else relative to the
// moved program folder; unchanged when none exists. Windows-style stored paths are accepted and
// names that differ only in letter case are found.
std::string RelocateFile(const std::string& path);

// ---- Random values (GUI thread only) ----

// The class library's generator: seed := seed × 134775813 + 1; Random(n) = (seed × n) >> 32.
extern uint32_t RandSeed;
void Randomize();             // seeds from the clock
int Random(int range);        // 0 ≤ result < range; 0 when range ≤ 0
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

} // namespace TaloPublic
