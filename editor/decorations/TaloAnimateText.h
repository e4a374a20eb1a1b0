// The stored text records of the decorations: one text style (font, outline, fill, layout,
// spacings and margins), the data of a subtitle ("poem") decoration, and the five-string
// creative header that opens flying-picture presets and project files. The subtitle item of the
// timeline, the karaoke style set and the dialogs embed them in their files.
#pragma once

#include "TaloPublicRecords.h"
#include "ZonFiles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TaloAnimate {

using ZonFiles::TColor;

// Fill modes of a text style.
enum TFontType : int16_t {
    ftSingleColor = 0, // "单色平面"
    ftTwoColor = 1,    // "双色立体"
    ftPicture = 2,     // "图片镂空"
};

// The GB2312 character set every style's font is made with; fonts store no character set.
constexpr uint8_t GB2312Charset = 134;

// The fill picture a new style takes: the stone texture of the program folder.
std::string DefaultFrontBmpFile();

// Pixel height of a font of `points` on a 96-dpi screen (20 points -> 27).
int FontPixelHeight(int points);

class TTaloTextType {
public:
    // A style with the defaults: "黑体" 24 points in red, white outline 5 pixels wide on every
    // side, single colour, the stone fill picture, centred layout, 30-pixel margins.
    TTaloTextType();

    // The font in its stored form; absent only after a record said so and none was there.
    std::optional<ZonFiles::TFontRecord> Font;
    TColor EdgeColor = 0xFFFFFF;
    int16_t EdgeLeft = 5, EdgeRight = 5, EdgeTop = 5, EdgeBottom = 5;
    int16_t FontType = ftSingleColor;
    std::string FrontBmpFile;
    TColor FrontColor2 = 0x00FFFF;
    // The layout (`State`) and the spacings.
    uint16_t State = 1;
    int16_t WordSpace = 0, LineSpace = 0;
    int16_t WidthSpace = 30, HeightSpace = 30;

    // Copies every field; a source without a font keeps this style's font.
    void Assign(const TTaloTextType& source);
    // Stores the four outline widths; false (nothing changed) when they are the ones held.
    bool SetEdges(int16_t left, int16_t right, int16_t top, int16_t bottom);

    void SaveToStream(ZonFiles::TStream& stream) const;
    // Reads a style record. A presence byte of 0 keeps the present font. On a short or damaged
    // stream the style is unchanged and the result is false.
    bool LoadFromStream(ZonFiles::TStream& stream);

    bool operator==(const TTaloTextType&) const = default;
};

// One entry of the pair list: two values stored and copied with the record.
using TPoemPair = std::pair<int32_t, int32_t>;

class TTaloPoemData {
public:
    TTaloPoemData();

    std::optional<TTaloTextType> Style;
    uint16_t State = 0;
    int16_t WordSpace = 0, LineSpace = 0;
    int32_t ComeMode = 0, GoMode = 0, MoveMode = 0;
    int32_t Sleep = 0;
    int32_t Speed = 50;
    int32_t Life = 0;
    int16_t Reserved1 = 0, Reserved2 = 0;
    int16_t WidthSpace = 30, HeightSpace = 30;
    std::string PoemText; // lines separated by CR LF
    std::vector<TPoemPair> Pairs;
    std::optional<TaloPublic::TTaloExchangeParameter> ComeExchange; // family 6, kind 1
    std::optional<TaloPublic::TTaloExchangeParameter> GoExchange;   // family 6, kind 2

    void ClearPairs() { Pairs.clear(); }
    void AssignPairs(const std::vector<TPoemPair>& pairs) { Pairs = pairs; }
    // Copies the values and the text; the style and each transition only when both sides have
    // one; then the pairs.
    void Assign(const TTaloPoemData& source);

    void SaveToStream(ZonFiles::TStream& stream) const;
    // Reads a subtitle record. Style presence 0 keeps the present style; transition presence 0
    // removes that transition. On a short or damaged stream nothing changes and the result is
    // false.
    bool LoadFromStream(ZonFiles::TStream& stream);

    bool operator==(const TTaloPoemData&) const = default;
};

// The notice that the creative header carries as its second string.
extern const char* const CreativeNotice;

// Writes the five strings: CurrentVersion, the notice, the work folder (with its trailing
// separator), `path` and an empty string.
void WriteCreativeHeader(ZonFiles::TStream& stream, const std::string& path);
// Reads the five strings into the loader's globals: the first becomes FileVersion, the third
// SavedWorkDirectory, the fourth SavedFilePath, the fifth CreativeReserved; `path` (where the
// file is read from now) becomes LoadedFilePath. The strings are not checked. False, with the
// globals unchanged, on a short stream.
bool ReadCreativeHeader(ZonFiles::TStream& stream, const std::string& path);

} // namespace TaloAnimate
