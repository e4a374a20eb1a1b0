#include "TaloAnimateFlyData.h"

#include "TaloPublic.h"

namespace TaloAnimate {

using namespace ZonFiles;

namespace {

// The tolerance that a set flag of a "Version4.0" record stands for.
constexpr int16_t OldFlagTolerance = 3;

void WriteKeyFrame(TStream& stream, const FlyKeyFrame& key) {
    for (float value : {key.PosX, key.PosY, key.PosZ, key.Pitch, key.Yaw, key.Roll, key.ScaleX,
                        key.ScaleY, key.ScaleZ})
        WriteFloat(stream, value);
    WriteUInt32(stream, key.KeyTime);
}

FlyKeyFrame ReadKeyFrame(TStream& stream) {
    FlyKeyFrame key;
    for (float* value : {&key.PosX, &key.PosY, &key.PosZ, &key.Pitch, &key.Yaw, &key.Roll,
                         &key.ScaleX, &key.ScaleY, &key.ScaleZ})
        *value = ReadFloat(stream);
    key.KeyTime = ReadUInt32(stream);
    return key;
}

// The stored fields of the flying clip that open the record, in file order.
template <typename TIo, typename TData> void ClipFields(TIo&& io, TData& d) {
    io(d.FlyFile, d.VideoLength, d.VideoIn, d.VideoOut);
}

// The stored fields of the coming, going and holding times after the transitions, in file order.
template <typename TIo, typename TData> void TimingFields(TIo&& io, TData& d) {
    io(d.ComeEnabled, d.GoEnabled, d.ComeTime, d.GoTime, d.HoldTime, d.PlayOffset);
}

} // namespace

void TTaloFlyBmpData::SaveToStream(TStream& stream) const {
    // The key-frame count is 16 bits: a longer list cannot be stored in step with its count.
    if (KeyFrames.size() > static_cast<size_t>(INT16_MAX)) {
        stream.MarkFailed();
        return;
    }
    ClipFields(TFieldWriter{stream}, *this);
    WriteInt16(stream, KeyTolerance);
    WriteInteger(stream, KeyColor);
    WriteString(stream, ComeExcFile);
    WriteString(stream, GoExcFile);
    ComeExchange.SaveToStream(stream);
    GoExchange.SaveToStream(stream);
    TimingFields(TFieldWriter{stream}, *this);
    // The count is always written, also for an empty list: the reader always reads it.
    WriteInt16(stream, static_cast<int16_t>(KeyFrames.size()));
    for (const FlyKeyFrame& key : KeyFrames)
        WriteKeyFrame(stream, key);
}

bool TTaloFlyBmpData::LoadFromStream(TStream& stream, const std::string& version) {
    TTaloFlyBmpData read = *this;
    ClipFields(TFieldReader{stream}, read);
    if (version == "Version4.0E") {
        read.KeyTolerance = ReadInt16(stream);
        read.KeyColor = ReadInteger(stream);
    } else if (version == "Version4.0") {
        read.KeyTolerance = ReadByte(stream) != 0 ? OldFlagTolerance : 0;
        read.KeyColor = 0;
    }
    read.ComeExcFile = ReadString(stream);
    read.GoExcFile = ReadString(stream);
    if (!read.ComeExchange.LoadFromStream(stream)) return false;
    if (!read.GoExchange.LoadFromStream(stream)) return false;
    TimingFields(TFieldReader{stream}, read);
    read.KeyFrames.clear();
    const int16_t count = ReadInt16(stream);
    if (count > 0) {
        if (stream.Remaining() < int64_t{count} * FlyKeyFrameBytes) {
            stream.MarkFailed();
            return false;
        }
        read.KeyFrames.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            read.KeyFrames.push_back(ReadKeyFrame(stream));
    }
    if (!stream.ok()) return false;
    read.FlyFile = TaloPublic::RelocateFile(read.FlyFile);
    *this = std::move(read);
    return true;
}

bool TTaloFlyBmpData::LoadFromStream(TStream& stream) {
    return LoadFromStream(stream, TaloPublic::FileVersion);
}

int64_t TTaloFlyBmpData::KeyFrameSpan() const {
    if (KeyFrames.empty()) return 0;
    return int64_t{KeyFrames.back().KeyTime} - int64_t{KeyFrames.front().KeyTime};
}

} // namespace TaloAnimate
