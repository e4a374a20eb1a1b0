#include "TaloAnimateText.h"

#include "TaloPublic.h"

namespace TaloAnimate {

using namespace ZonFiles;
using TaloPublic::TTaloExchangeParameter;

const char* const CreativeNotice =
    "这个文件是Kavo2002 4.0E版的创意文件，如果您使用更早的版本，将不能支持。";

namespace {

constexpr int16_t DefaultFontSize = 24;
constexpr TColor DefaultFontColor = 0x0000FF; // red

TTaloExchangeParameter PageExchange(int16_t kind) {
    TTaloExchangeParameter parameter;
    parameter.Family = 6;
    parameter.Kind = kind;
    return parameter;
}

// Reads a presence byte and, when it is set, a parameter record into `target` (created when
// absent); a byte of 0 removes it.
bool ReadOptionalExchange(TStream& stream, std::optional<TTaloExchangeParameter>& target) {
    if (ReadByte(stream) == 0) {
        target.reset();
        return stream.ok();
    }
    if (!target) target.emplace();
    return target->LoadFromStream(stream);
}

void WriteOptionalExchange(TStream& stream, const std::optional<TTaloExchangeParameter>& source) {
    WriteByte(stream, source ? 1 : 0);
    if (source) source->SaveToStream(stream);
}

} // namespace

std::string DefaultFrontBmpFile() {
    return TaloPublic::WorkDirectory + "Texture/Stone/Stone" + "1.bmp";
}

int FontPixelHeight(int points) {
    return (points * 96 + 36) / 72;
}

// ---- TTaloTextType ----

TTaloTextType::TTaloTextType() : FrontBmpFile(DefaultFrontBmpFile()) {
    Font.emplace();
    Font->Name = "黑体";
    Font->Size = DefaultFontSize;
    Font->Color = DefaultFontColor;
}

void TTaloTextType::Assign(const TTaloTextType& source) {
    std::optional<ZonFiles::TFontRecord> font = source.Font ? source.Font : Font;
    *this = source;
    Font = std::move(font);
}

bool TTaloTextType::SetEdges(int16_t left, int16_t right, int16_t top, int16_t bottom) {
    if (left == EdgeLeft && right == EdgeRight && top == EdgeTop && bottom == EdgeBottom)
        return false;
    EdgeLeft = left;
    EdgeRight = right;
    EdgeTop = top;
    EdgeBottom = bottom;
    return true;
}

void TTaloTextType::SaveToStream(TStream& stream) const {
    WriteByte(stream, Font ? 1 : 0);
    if (Font) WriteFont(stream, *Font);
    WriteString(stream, FrontBmpFile);
    WriteUInt32(stream, EdgeColor);
    WriteInt16(stream, EdgeLeft);
    WriteInt16(stream, EdgeRight);
    WriteInt16(stream, EdgeTop);
    WriteInt16(stream, EdgeBottom);
    WriteInt16(stream, FontType);
    WriteUInt32(stream, FrontColor2);
    WriteInt16(stream, static_cast<int16_t>(State));
    WriteInt16(stream, WordSpace);
    WriteInt16(stream, LineSpace);
    WriteInt16(stream, WidthSpace);
    WriteInt16(stream, HeightSpace);
}

bool TTaloTextType::LoadFromStream(TStream& stream) {
    TTaloTextType read = *this;
    if (ReadByte(stream) != 0) read.Font = ReadFont(stream);
    read.FrontBmpFile = ReadString(stream);
    read.EdgeColor = ReadUInt32(stream);
    read.EdgeLeft = ReadInt16(stream);
    read.EdgeRight = ReadInt16(stream);
    read.EdgeTop = ReadInt16(stream);
    read.EdgeBottom = ReadInt16(stream);
    read.FontType = ReadInt16(stream);
    read.FrontColor2 = ReadUInt32(stream);
    read.State = static_cast<uint16_t>(ReadInt16(stream));
    read.WordSpace = ReadInt16(stream);
    read.LineSpace = ReadInt16(stream);
    read.WidthSpace = ReadInt16(stream);
    read.HeightSpace = ReadInt16(stream);
    if (!stream.ok()) return false;
    *this = std::move(read);
    return true;
}

// ---- TTaloPoemData ----

TTaloPoemData::TTaloPoemData()
    : Style(std::in_place), ComeExchange(PageExchange(1)), GoExchange(PageExchange(2)) {}

void TTaloPoemData::Assign(const TTaloPoemData& source) {
    TTaloPoemData copy = source;
    copy.Style = Style;
    copy.ComeExchange = ComeExchange;
    copy.GoExchange = GoExchange;
    if (copy.Style && source.Style) copy.Style->Assign(*source.Style);
    if (copy.ComeExchange && source.ComeExchange) copy.ComeExchange->Assign(*source.ComeExchange);
    if (copy.GoExchange && source.GoExchange) copy.GoExchange->Assign(*source.GoExchange);
    *this = std::move(copy);
}

void TTaloPoemData::SaveToStream(TStream& stream) const {
    // The pair count is 16 bits: a longer list cannot be stored in step with its count.
    if (Pairs.size() > static_cast<size_t>(INT16_MAX)) {
        stream.MarkFailed();
        return;
    }
    WriteByte(stream, Style ? 1 : 0);
    if (Style) Style->SaveToStream(stream);
    WriteInt16(stream, static_cast<int16_t>(State));
    WriteInt16(stream, WordSpace);
    WriteInt16(stream, LineSpace);
    WriteInteger(stream, ComeMode);
    WriteInteger(stream, GoMode);
    WriteInteger(stream, MoveMode);
    WriteInteger(stream, Sleep);
    WriteInteger(stream, Speed);
    WriteInteger(stream, Life);
    WriteInt16(stream, Reserved1);
    WriteInt16(stream, Reserved2);
    WriteInt16(stream, WidthSpace);
    WriteInt16(stream, HeightSpace);
    WriteString(stream, PoemText);
    WriteInt16(stream, static_cast<int16_t>(Pairs.size()));
    for (const TPoemPair& pair : Pairs) {
        WriteInteger(stream, pair.first);
        WriteInteger(stream, pair.second);
    }
    WriteOptionalExchange(stream, ComeExchange);
    WriteOptionalExchange(stream, GoExchange);
}

bool TTaloPoemData::LoadFromStream(TStream& stream) {
    TTaloPoemData read = *this;
    if (ReadByte(stream) != 0) {
        if (!read.Style) read.Style.emplace();
        if (!read.Style->LoadFromStream(stream)) return false;
    }
    read.State = static_cast<uint16_t>(ReadInt16(stream));
    read.WordSpace = ReadInt16(stream);
    read.LineSpace = ReadInt16(stream);
    read.ComeMode = ReadInteger(stream);
    read.GoMode = ReadInteger(stream);
    read.MoveMode = ReadInteger(stream);
    read.Sleep = ReadInteger(stream);
    read.Speed = ReadInteger(stream);
    read.Life = ReadInteger(stream);
    read.Reserved1 = ReadInt16(stream);
    read.Reserved2 = ReadInt16(stream);
    read.WidthSpace = ReadInt16(stream);
    read.HeightSpace = ReadInt16(stream);
    read.PoemText = ReadString(stream);
    read.ClearPairs();
    const int16_t count = ReadInt16(stream);
    if (count > 0) {
        if (stream.Remaining() < int64_t{count} * 8) {
            stream.MarkFailed();
            return false;
        }
        read.Pairs.resize(static_cast<size_t>(count));
        for (TPoemPair& pair : read.Pairs) {
            pair.first = ReadInteger(stream);
            pair.second = ReadInteger(stream);
        }
    }
    if (!ReadOptionalExchange(stream, read.ComeExchange)) return false;
    if (!ReadOptionalExchange(stream, read.GoExchange)) return false;
    if (!stream.ok()) return false;
    *this = std::move(read);
    return true;
}

// ---- Creative header ----

void WriteCreativeHeader(TStream& stream, const std::string& path) {
    WriteString(stream, TaloPublic::CurrentVersion);
    WriteString(stream, CreativeNotice);
    WriteString(stream, AddBackslash(TaloPublic::WorkDirectory));
    WriteString(stream, path);
    WriteString(stream, "");
}

bool ReadCreativeHeader(TStream& stream, const std::string& path) {
    std::string strings[5];
    for (std::string& text : strings)
        text = ReadString(stream);
    if (!stream.ok()) return false;
    TaloPublic::FileVersion = strings[0];
    TaloPublic::SavedWorkDirectory = strings[2];
    TaloPublic::SavedFilePath = strings[3];
    TaloPublic::CreativeReserved = strings[4];
    TaloPublic::LoadedFilePath = path;
    return true;
}

} // namespace TaloAnimate
