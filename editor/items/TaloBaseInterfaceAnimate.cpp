/*
 * Gives the decoration item its file, caption and colour, and stores its record: the base record,
 * then three optional sub-records, each behind a presence byte. Loading reads everything into
 * copies first and takes them over only once the whole record has been read.
 */
#include "TaloBaseInterfaceAnimate.h"

#include "Paths.h"
#include "TaloPublic.h"
#include "TextCodec.h"

using namespace ZonFiles;

namespace {

template <typename TRecord> void WriteOptional(TStream& stream, const std::optional<TRecord>& r) {
    WriteByte(stream, r ? 1 : 0);
    if (r) r->SaveToStream(stream);
}

// A presence byte and, when it is set, the record read over a fresh copy of the present one.
template <typename TRecord> bool ReadOptional(TStream& stream, std::optional<TRecord>& r) {
    if (ReadByte(stream) == 0) {
        r.reset();
        return stream.ok();
    }
    // When no record was present, a default one is made to read into.
    if (!r) r.emplace();
    return r->LoadFromStream(stream);
}

} // namespace

TTaloIAnimate::TTaloIAnimate(TTaloItemHost* timeline)
    : TTaloIBaseAnimate(timeline), AnimatePar(std::in_place), PoemData(std::in_place),
      FlyBmpData(std::in_place) {}

void TTaloIAnimate::SetFile(const std::string& path) {
    FileName = path;
    NormalColor = TaloPublic::BackFaceColorAnimate;
    const std::string name = talo::DisplayText(talo::ExtractFileName(path));
    // The display name without its extension: "sun.png" gives "sun".
    Caption = name.substr(0, name.size() - talo::ExtractFileExt(name).size());
}

void TTaloIAnimate::SaveToStream(TStream& stream) const {
    WriteBaseRecord(stream);
    WriteOptional(stream, AnimatePar);
    WriteOptional(stream, PoemData);
    WriteOptional(stream, FlyBmpData);
}

bool TTaloIAnimate::LoadFromStream(TStream& stream) {
    TBaseRecord base;
    if (!base.Read(stream)) return false;
    // Copies, so that a failure in any of the three reads leaves the item's records as they were.
    auto animatePar = AnimatePar;
    auto poemData = PoemData;
    auto flyBmpData = FlyBmpData;
    if (!ReadOptional(stream, animatePar) || !ReadOptional(stream, poemData) ||
        !ReadOptional(stream, flyBmpData))
        return false;
    ApplyBaseRecord(base);
    AnimatePar = std::move(animatePar);
    PoemData = std::move(poemData);
    FlyBmpData = std::move(flyBmpData);
    // The kind colour, as SetFile gives it.
    NormalColor = TaloPublic::BackFaceColorAnimate;
    return true;
}
