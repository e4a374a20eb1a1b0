// The two parameter records that carry a transition choice and a decoration choice between the
// dialogs, the timeline items, the preset and project files and the engines. Each is the head
// record of its preset files and is embedded unchanged in the other files.
#pragma once

#include "ZonFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TaloPublic {

// A transition engine and its options. Stored as 22 bytes of numbers (not in field order)
// followed by the four texture names.
struct TTaloExchangeParameter {
    int16_t Family = 0;       // engine family: 0 alpha, 1, 6, 7, 8
    int16_t Kind = 0;         // kind within the family
    int16_t Pattern = 0;      // cell sweep pattern or direction
    int16_t Variant = 0;      // variant of some kinds
    int16_t Spread = 0;       // step of the cell sweep
    int16_t TextureCount = 0; // texture boxes the dialog shows
    int16_t Columns = 0;      // grid columns
    int16_t Rows = 0;         // grid rows
    uint8_t Diagonal = 0;     // flag
    uint8_t AlphaWipe = 0;    // flag
    std::string Texture1, Texture2, Texture3, Texture4;
    int32_t Color = 0; // colour of the family 8 engine; 0 chooses one at random

    void SaveToStream(ZonFiles::TStream& stream) const;
    // Reads the stored layout; on a short or damaged stream the record is left unchanged and
    // the stream is failed.
    bool LoadFromStream(ZonFiles::TStream& stream);
    // A missing or unreadable file leaves the record unchanged.
    bool LoadFromFile(const std::string& fileName);
    void Assign(const TTaloExchangeParameter& source) { *this = source; }
    bool operator==(const TTaloExchangeParameter&) const = default;
};

// The longest default life a decoration record can store, in milliseconds.
constexpr int32_t MaxDefaultLife = 32767;

// A decoration class and its options.
struct TTaloAnimatePar {
    int16_t DecorationType = 0; // 1 to 36
    int32_t Life = 0;           // duration in ms
    int16_t Count = 0;          // particles
    int16_t RandomColor = 0;    // flag in the low byte
    int16_t RandomTexture = 0;  // flag in the low byte
    std::vector<ZonFiles::TColor> Colors;
    std::string Textures; // texture file names, each followed by CR LF
    uint8_t SetTexture = 0;
    int16_t DefaultCount = 0; // Count of a timeline item made from this preset
    // Duration of a timeline item made from this preset; stored in 16 bits, so it is held to
    // 0..MaxDefaultLife when written, and a stored value of 0 or less reads as Life.
    int32_t DefaultLife = 0;

    void SaveToStream(ZonFiles::TStream& stream) const;
    bool LoadFromStream(ZonFiles::TStream& stream);
    bool LoadFromFile(const std::string& fileName);
    // A negative count is taken as 0.
    void SetColors(int count, const ZonFiles::TColor* colors);
    const std::vector<ZonFiles::TColor>& GetColors() const { return Colors; }
    void Assign(const TTaloAnimatePar& source) { *this = source; }
    bool operator==(const TTaloAnimatePar&) const = default;
};

} // namespace TaloPublic
