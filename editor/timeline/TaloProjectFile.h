// The project file (".kv4"): a magic string, the creative header (version, notice, the saver's
// work folder, the file's own path, a reserved string), the frame size and rate it was made
// for, then the timeline's four tracks and play range. Saving writes a temporary file beside
// the project and puts it in place only when every write succeeded; loading reads into a fresh
// program and keeps the one shown when anything is wrong.
#pragma once

#include "TaloCaptions.h"
#include "ZonStream.h"

#include <cstdint>
#include <string>

class TTaloProgramImage;

namespace TaloProject {

inline constexpr const char* ProjectMagic = "Kavo项目文件";
inline constexpr const char* ProjectFilter = "Kavo 4.0 项目文件 *.kv4|*.kv4";
inline constexpr const char* WrongFormatText = "这个格式不对，不能打开";
inline constexpr const char* CannotCreateText = TaloCaptions::CannotMakeFile;

// The header fields after the magic.
struct TProjectHeader {
    std::string Version, Notice, WorkDirectory, FilePath, Reserved;
    int32_t Width = 0, Height = 0, Rate = 0;
};

// Writes the magic, the creative header for `path` and the present frame size and rate.
void WriteProjectHeader(ZonFiles::TStream& stream, const std::string& path);
// Reads the header after the magic; false on a short stream.
bool ReadProjectHeader(ZonFiles::TStream& stream, TProjectHeader& header);

// The size question when the project was made for another frame size or rate.
std::string SizeQuestion(const TProjectHeader& header);

// Saves the program; true only when the whole file was written and put in place, which alone
// clears the program's modified state. A failure is reported to the user.
bool SaveProject(TTaloProgramImage& timeline, const std::string& path);

// Loads a project into the timeline; true when it was loaded. `interactive` is set when the
// user opens the file: only then the size question is asked (batch making always composes the
// pictures again) and a file of another kind is reported. A damaged file is reported and the
// program shown stays as it was, with the loader's folders of the previous file.
bool LoadProject(TTaloProgramImage& timeline, const std::string& path, bool interactive);

} // namespace TaloProject
