/*
 * Handles a music item's clip trimming, caption, file choice and stream record. An edge drag turns
 * the mouse's offset from DownX into milliseconds, holds it within bounds, and moves the in or out
 * point through setters that rebuild the caption and Length. SaveToStream and LoadFromStream share
 * one order: the base record, eight integers, a presence byte, then the karaoke styles when
 * present. Loading reads everything into locals first and changes the item only after the whole
 * record has read well.
 */
#include "TaloBaseInterfaceMusic.h"

#include "Paths.h"
#include "TaloPublic.h"
#include "TaloPublicResources.h"
#include "TextCodec.h"

#include <algorithm>

using namespace ZonFiles;
using TaloPublic::FormatTime;
using TaloPublic::MsToUnits;
using TaloPublic::UnitsToMs;

bool TTaloIMusic::EdgeDrag(int zone, int& x, int y) {
    if (!Timeline) return false;
    int d = UnitsToMs(x - DownX);
    if (zone == zoneLeft) {
        // The in point stays at least the shortest item's time before the out point, as the
        // right edge keeps it, at every ruler unit.
        const int held = std::max(std::min(d, ClipOut - MinItemMs - ClipIn), -ClipIn);
        // When the step was held, x is written back so the caller's drag position matches the edge
        // that actually moved.
        if (held != d) {
            d = held;
            x = DownX + MsToUnits(d);
        }
        SetClipIn(ClipIn + d);
    } else if (zone == zoneRight) {
        // The out point stays at least the shortest item's time after the in point, so the
        // clip never turns empty or negative; the file's end still bounds it.
        const int lowest = ClipIn + MinItemMs - ClipOut;
        const int highest = MediaLength - ClipOut;
        // Example with MinItemMs 500, ClipIn 0, ClipOut 3000, MediaLength 4000: lowest is -2500
        // and highest 1000, so d = 2000 is held to 1000 and ClipOut becomes 4000.
        const int held = std::min(std::max(d, lowest), highest);
        if (held != d) {
            d = held;
            x = DownX + MsToUnits(d);
        }
        SetClipOut(ClipOut + d);
    }
    return true;
}

void TTaloIMusic::SetClipIn(int ms) {
    ClipIn = ms;
    UpdateCaption();
}

void TTaloIMusic::SetClipOut(int ms) {
    ClipOut = ms;
    UpdateCaption();
}

void TTaloIMusic::UpdateCaption() {
    Caption = talo::DisplayText(talo::ExtractFileName(FileName)) + "（长度：" +
              FormatTime(MediaLength) + " 剪切：" + FormatTime(ClipIn) + "~~~" +
              FormatTime(ClipOut) + "）";
    // The difference is taken in 64 bits so it cannot overflow 32-bit values before
    // HeldProgramTime holds it.
    Length = HeldProgramTime(int64_t(ClipOut) - ClipIn);
}

void TTaloIMusic::SetFile(const std::string& path) {
    const std::string found = talo::FindExistingFile(path);
    // A missing file, or the present one, leaves the clip points and caption as they are.
    if (found.empty() || found == FileName) return;
    FileName = found;
    NormalColor = TaloPublic::BackFaceColorMusic;
    MediaLength = talo::MediaLengthOf(found);
    ClipIn = 0;
    ClipOut = MediaLength;
    SetLength(MediaLength);
    UpdateCaption();
    // Styles the item already has are kept.
    if (talo::MediaKindOf(found) == talo::mkKaraoke && !OkType) OkType.emplace();
}

void TTaloIMusic::SaveToStream(TStream& stream) const {
    WriteBaseRecord(stream);
    for (int32_t value :
         {ClipIn, ClipOut, MediaLength, LeftVolume, RightVolume, FadeIn, FadeOut, Channel})
        WriteInteger(stream, value);
    WriteByte(stream, OkType ? 1 : 0);
    if (OkType) OkType->SaveToStream(stream);
}

bool TTaloIMusic::LoadFromStream(TStream& stream) {
    TBaseRecord base;
    if (!base.Read(stream)) return false;
    int32_t values[8];
    for (int32_t& value : values)
        value = ReadInteger(stream);
    // Loads into a copy, so a failed read leaves the item's current styles untouched; without any,
    // the copy starts from the defaults.
    std::optional<TaloAnimate::TTaloOkType> okType = OkType;
    if (ReadByte(stream) != 0) {
        if (!okType) okType.emplace();
        if (!okType->LoadFromStream(stream)) return false;
    }
    if (!stream.ok()) return false;

    ApplyBaseRecord(base);
    ClipIn = values[0];
    ClipOut = values[1];
    MediaLength = values[2];
    LeftVolume = values[3];
    RightVolume = values[4];
    FadeIn = values[5];
    FadeOut = values[6];
    Channel = values[7];
    OkType = std::move(okType);
    NormalColor = TaloPublic::BackFaceColorMusic;
    return true;
}
