// The strip player of preset files: reads the parameter record, frame count and preview strip
// of a transition (".Exc") or decoration (".Ani", ".Fni") preset, or the strip record a
// transition item stores, and shows the strip's frames back and forth in a rectangle of a
// target bitmap (0, 1, ..., n - 1, n - 2, ..., 1, 0, 1, ...).
#pragma once

#include "Bitmap.h"
#include "TaloPublicRecords.h"
#include "ZonFiles.h"

#include <cstdint>
#include <optional>
#include <string>

class TTaloExchanging {
public:
    // `target` is drawn into and not owned; it may be null (nothing is drawn).
    TTaloExchanging(talo::TBitmap* target, const ZonFiles::TRect& targetRect);

    ZonFiles::TRect TargetRect;
    int16_t FrameCount = 0;
    talo::TBitmap Strip;
    talo::TBitmap* Target = nullptr;
    std::string FilePath;
    std::string FileTitle; // the file's name without extension
    // Present after reading an ".Exc" file or a strip record.
    std::optional<TaloPublic::TTaloExchangeParameter> Parameter;
    bool Forward = false;
    int32_t CurrentFrame = 0;
    int32_t FrameWidth = 0, FrameHeight = 0;

    // Reads a preset by its extension: ".EXC" keeps its parameter, ".ANI" and ".FNI" read and
    // drop theirs, any other extension is not read. A count of 0 or less leaves no strip. False,
    // with the player unchanged, for a missing, other or damaged file.
    bool LoadFromFile(const std::string& path);
    // The strip record of a transition item: parameter, count, strip. False, with the player
    // unchanged, on a short or damaged stream.
    bool LoadFromStream(ZonFiles::TStream& stream);
    // Writes the strip record, only when both a parameter and a strip are held.
    bool CanSave() const { return Parameter.has_value() && !Strip.Empty(); }
    void SaveToStream(ZonFiles::TStream& stream) const;
    // Advances one frame and draws it stretched into TargetRect.
    void ShowNextFrame();

private:
    bool ReadStrip(ZonFiles::TStream& stream, std::string& error);
};
