// The stored description of a flying picture: its picture or video file, colour key, video
// range, come and go transitions, timing and key frames. It lives in the timeline's decoration
// item and at the end of a ".Fni" preset, after the creative header.
#pragma once

#include "TaloPublicRecords.h"
#include "ZonFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TaloAnimate {

// One key frame: nine values and a time, 40 bytes in files.
struct FlyKeyFrame {
    float PosX = 0, PosY = 0, PosZ = 100;     // world units
    float Pitch = 0, Yaw = 0, Roll = 0;       // radians
    float ScaleX = 2, ScaleY = 2, ScaleZ = 1; // 1 = 100 %
    uint32_t KeyTime = 0;                     // ms from the decoration's start
    bool operator==(const FlyKeyFrame&) const = default;
};
constexpr int FlyKeyFrameBytes = 40;

class TTaloFlyBmpData {
public:
    std::string FlyFile;
    uint32_t VideoLength = 0;
    int32_t VideoIn = 0, VideoOut = 0;
    int16_t KeyTolerance = 0;
    int32_t KeyColor = 0;
    std::string ComeExcFile, GoExcFile; // carried with the record, set by nothing
    TaloPublic::TTaloExchangeParameter ComeExchange, GoExchange;
    uint8_t ComeEnabled = 0, GoEnabled = 0;
    int32_t ComeTime = 5000, GoTime = 5000;
    int32_t HoldTime = 0;
    int32_t PlayOffset = 0;
    std::vector<FlyKeyFrame> KeyFrames;

    void SaveToStream(ZonFiles::TStream& stream) const;
    // Reads a record laid out as files of `version` are: "Version4.0E" holds the tolerance and
    // the key colour; "Version4.0" one flag byte there (set: tolerance 3; colour 0); any other
    // version nothing, and the present values stay. The file name is relinked
    // (TaloPublic::RelocateFile). On a short or damaged stream nothing changes and the result is
    // false.
    bool LoadFromStream(ZonFiles::TStream& stream, const std::string& version);
    // The same, by the version of the file read last (TaloPublic::FileVersion).
    bool LoadFromStream(ZonFiles::TStream& stream);

    // Time of the last key frame minus that of the first; 0 without key frames.
    int64_t KeyFrameSpan() const;

    bool operator==(const TTaloFlyBmpData&) const = default;
};

} // namespace TaloAnimate
