/*
 * Reads preset files and transition strip records into a player, and steps through the preview
 * strip. Both loaders fill a copy of the player and assign it back only on success. ReadStrip
 * splits the strip into FrameCount equal horizontal bands. ShowNextFrame draws one band at a time
 * into TargetRect of Target.
 */
#include "TaloExchanging.h"

#include "BmpFile.h"
#include "Log.h"
#include "Paths.h"

TTaloExchanging::TTaloExchanging(talo::TBitmap* target, const ZonFiles::TRect& targetRect)
    : TargetRect(targetRect), Target(target) {}

bool TTaloExchanging::ReadStrip(ZonFiles::TStream& stream, std::string& error) {
    FrameCount = ZonFiles::ReadInt16(stream);
    CurrentFrame = 0;
    if (!stream.ok()) {
        error = "no frame count";
        return false;
    }
    if (FrameCount <= 0) return true; // a preset without preview frames
    if (!ZonFiles::ReadBmp(stream, Strip, &error)) return false;
    FrameWidth = Strip.Width();
    // Integer division: a strip 300 pixels high with 4 frames gives bands of 75, while with 302
    // rows the last 2 fall outside every band.
    FrameHeight = Strip.Height() / FrameCount;
    return true;
}

bool TTaloExchanging::LoadFromFile(const std::string& path) {
    const std::string found = talo::FindExistingFile(path);
    if (found.empty()) return false;
    const std::string ext = talo::AsciiUpper(talo::ExtractFileExt(found));
    if (ext != ".EXC" && ext != ".ANI" && ext != ".FNI") return false;

    ZonFiles::TStreamReader in(found);
    if (!in.ok()) return false;
    // The work is done on a copy, so a failure part way leaves this player as it was.
    TTaloExchanging read = *this;
    read.FilePath = found;
    const std::string name = talo::ExtractFileName(found);
    // The extension is cut off by its length, so "Wipe.exc" gives "Wipe".
    read.FileTitle = name.substr(0, name.size() - ext.size());
    bool ok;
    if (ext == ".EXC") {
        TaloPublic::TTaloExchangeParameter parameter;
        ok = parameter.LoadFromStream(in);
        if (ok) read.Parameter = parameter;
    } else {
        TaloPublic::TTaloAnimatePar dropped;
        // This record is read only to move the stream past it to the frame count.
        ok = dropped.LoadFromStream(in);
    }
    // This is the message logged when the head record fails to read.
    std::string error = "damaged head record";
    if (!ok || !read.ReadStrip(in, error)) {
        talo::LogLine("preset " + found + " not shown: " + error);
        return false;
    }
    *this = std::move(read);
    return true;
}

bool TTaloExchanging::LoadFromStream(ZonFiles::TStream& stream) {
    TTaloExchanging read = *this;
    // A default parameter is created so the stream has a record to load into.
    if (!read.Parameter) read.Parameter.emplace();
    std::string error;
    if (!read.Parameter->LoadFromStream(stream) || !read.ReadStrip(stream, error)) return false;
    *this = std::move(read);
    return true;
}

void TTaloExchanging::SaveToStream(ZonFiles::TStream& stream) const {
    if (!CanSave()) return;
    Parameter->SaveToStream(stream);
    ZonFiles::WriteInt16(stream, FrameCount);
    ZonFiles::WriteBmp(stream, Strip);
}

void TTaloExchanging::ShowNextFrame() {
    if (FrameCount < 1) return;
    if (Forward) {
        ++CurrentFrame;
        // Starting with CurrentFrame 0 and Forward false, the backward branch clamps at 0 and
        // turns. So 3 frames show as 0, 1, 2, 1, 0, 1, ..., and a single frame stays at 0.
        if (CurrentFrame >= FrameCount - 1) {
            CurrentFrame = FrameCount - 1;
            Forward = false;
        }
    } else {
        --CurrentFrame;
        if (CurrentFrame < 1) {
            CurrentFrame = 0;
            Forward = true;
        }
    }
    // The frame still advances with no strip or no target; only the drawing is skipped.
    if (Strip.Empty() || !Target) return;
    talo::StretchDraw(
        *Target, QRect(TargetRect.Left, TargetRect.Top, TargetRect.Width(), TargetRect.Height()),
        Strip, QRect(0, CurrentFrame * FrameHeight, Strip.Width(), FrameHeight));
}
