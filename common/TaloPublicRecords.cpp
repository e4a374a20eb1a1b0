/*
 * Reads and writes the transition and decoration parameter records. The transition record lists
 * its stored fields once, and the writer and the reader share that list, so the two can never
 * disagree on order. Each loader reads into a fresh default record and copies it over the target
 * only after the whole read succeeds. Loading from a file first finds the file and then reuses the
 * stream loader.
 */
#include "TaloPublicRecords.h"

#include "Paths.h"

#include <algorithm>
#include <limits>

namespace TaloPublic {

using namespace ZonFiles;

namespace {

// Reads a record from a file when it exists; the record changes only on a complete read.
template <typename TRecord> bool LoadRecordFile(TRecord& record, const std::string& fileName) {
    std::string found = talo::FindExistingFile(fileName);
    // No file found: false, with the record untouched.
    if (found.empty()) return false;
    TStreamReader in(found);
    return in.ok() && record.LoadFromStream(in);
}

// The stored fields of a transition's parameters, in file order.
template <typename TIo, typename TRecord> void ExchangeFields(TIo&& io, TRecord& p) {
    // The order differs from the declaration order (Color follows AlphaWipe), and the files depend
    // on it.
    io(p.Family, p.Kind, p.Pattern, p.Variant, p.Spread, p.TextureCount, p.Diagonal, p.AlphaWipe,
       p.Color, p.Columns, p.Rows, p.Texture1, p.Texture2, p.Texture3, p.Texture4);
}

} // namespace

void TTaloExchangeParameter::SaveToStream(TStream& stream) const {
    ExchangeFields(TFieldWriter(stream), *this);
}

bool TTaloExchangeParameter::LoadFromStream(TStream& stream) {
    // A fresh record, so that a failed read leaves *this exactly as it was.
    TTaloExchangeParameter read;
    ExchangeFields(TFieldReader(stream), read);
    if (!stream.ok()) return false;
    *this = std::move(read);
    return true;
}

bool TTaloExchangeParameter::LoadFromFile(const std::string& fileName) {
    return LoadRecordFile(*this, fileName);
}

void TTaloAnimatePar::SaveToStream(TStream& stream) const {
    // The colour count is 16 bits: a longer list cannot be stored in step with its count.
    if (Colors.size() > static_cast<size_t>(std::numeric_limits<int16_t>::max())) {
        // Nothing is written, and the failed stream tells the caller.
        stream.MarkFailed();
        return;
    }
    WriteInt16(stream, DecorationType);
    WriteInteger(stream, Life);
    WriteInt16(stream, Count);
    WriteInt16(stream, RandomColor);
    WriteInt16(stream, RandomTexture);
    WriteInt16(stream, static_cast<int16_t>(Colors.size()));
    for (TColor color : Colors)
        WriteUInt32(stream, color);
    WriteString(stream, Textures);
    WriteByte(stream, SetTexture);
    WriteInt16(stream, DefaultCount);
    // Example: 40000 is written as 32767, and -5 as 0.
    WriteInt16(stream, static_cast<int16_t>(std::clamp(DefaultLife, 0, MaxDefaultLife)));
}

bool TTaloAnimatePar::LoadFromStream(TStream& stream) {
    TTaloAnimatePar read;
    read.DecorationType = ReadInt16(stream);
    read.Life = ReadInteger(stream);
    read.Count = ReadInt16(stream);
    read.RandomColor = ReadInt16(stream);
    read.RandomTexture = ReadInt16(stream);
    int16_t count = ReadInt16(stream);
    // A count of zero or less leaves Colors empty.
    if (count > 0) {
        // At four bytes a colour, a count of 100 needs 400 bytes left; a damaged count is rejected
        // before it can size the vector.
        if (stream.Remaining() < int64_t{count} * 4) {
            stream.MarkFailed();
            return false;
        }
        read.Colors.resize(static_cast<size_t>(count));
        for (TColor& color : read.Colors)
            color = ReadUInt32(stream);
    }
    read.Textures = ReadString(stream);
    read.SetTexture = ReadByte(stream);
    read.DefaultCount = ReadInt16(stream);
    read.DefaultLife = ReadInt16(stream);
    // Any short read above shows up here, and the target stays unchanged.
    if (!stream.ok()) return false;
    // Presets written before the life was held to 16 bits may hold a wrapped, negative life.
    if (read.DefaultLife <= 0) read.DefaultLife = read.Life;
    *this = std::move(read);
    return true;
}

bool TTaloAnimatePar::LoadFromFile(const std::string& fileName) {
    return LoadRecordFile(*this, fileName);
}

void TTaloAnimatePar::SetColors(int count, const TColor* colors) {
    // Zeros first, so a null colours pointer still gives count entries of 0.
    Colors.assign(static_cast<size_t>(std::max(count, 0)), 0);
    if (colors) std::copy(colors, colors + Colors.size(), Colors.begin());
}

} // namespace TaloPublic
