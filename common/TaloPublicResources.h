// The resource lists of TaloPublic: frames, masks, pictures, transitions and decorations found
// in the resource folders at start-up, the random choices of a frame and a transition among
// them, and the small naming and time helpers of the timeline.
#pragma once

#include <string>
#include <vector>

namespace TaloPublic {

// Full paths, sorted by their file's extension; kept for the whole run.
extern std::vector<std::string> FrameListH, FrameListS; // .Hfm (landscape), .Sfm (portrait)
extern std::vector<std::string> PictureList;            // .bmp and .jpg
extern std::vector<std::string> MaskListH, MaskListS;   // .Ho, .So
extern std::vector<std::string> ExchangeList;           // .Exc
extern std::vector<std::string> AnimateList;            // .Ani
// The frames and transitions of one folder chosen in the resource panel; used for the random
// choices while AltFramesActive or AltExchangesActive is set.
extern std::vector<std::string> AltFrameListH, AltFrameListS, AltExchangeList;

// Pixels a second of the last time-to-pixel conversion.
extern float PixelsPerSecond;

// Empties every list and fills the main ones from the folders of AutoFmDirectory (else
// FrameDirectory) and AutoExcDirectory (else ExchangeDirectory).
void ScanResources();
// Sorts every file of `folder` (hidden ones too) into the list of its extension, then, when
// `recursive`, does the same in every sub-folder that is neither hidden nor a symbolic link.
// Returns the number of files seen. `mask` is accepted for its callers; it restricts nothing.
int ScanTree(const std::string& folder, const std::string& mask, bool withPath, bool recursive);
// The files of one folder, without its sub-folders.
int ScanFolder(const std::string& folder, const std::string& mask, bool withPath);
// Refills AltFrameListH and AltFrameListS (or AltExchangeList) from the tree of one folder.
// Files of the other kinds found there are added to the main lists.
void ScanFrameFolder(const std::string& folder);
void ScanExchangeFolder(const std::string& folder);

// A random frame for a landscape or portrait picture: a frame file (which holds its own mask),
// else a random picture with a random mask file; both empty when there is nothing to choose.
void RandomFrameFile(bool landscape, std::string& frame, std::string& mask);
// A random transition file; empty when there is none.
std::string RandomExchangeFile();

// A new name for a temporary picture in TempDirectory, which is created when missing, or in
// the user's data folder when TempDirectory cannot be written. Names hold the process id, so
// programs running at once never share a file.
std::string NewTempBmpName();

// Timeline scale by RulerUnit: 1 -> 10, 2 -> 20, 4 -> 1, 5 -> 0.1 pixels a second, otherwise
// one pixel a frame. Rounded to the nearest integer, halves to the even one.
int MsToUnits(int ms);
int UnitsToMs(int pixels);

std::string TwoDigits(int n);
// Minutes, two-digit seconds and tenths: 125300 -> "2:05.3".
std::string FormatTime(int ms);

} // namespace TaloPublic
