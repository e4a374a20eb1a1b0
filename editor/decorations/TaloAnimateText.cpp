/*
 * Holds the text style and subtitle records, how they are copied, and how they are read from and
 * written to a stream, plus the header at the top of a creative file. Optional parts are written
 * behind a presence byte and read back the same way. Each fixed field list lives in one template
 * that is passed either a field writer or a field reader. Loading reads into a copy and commits it
 * only when the stream is still good, so a failed read leaves the object as it was.
 */
#include "TaloAnimateText.h"

#include "TaloPublic.h"

namespace TaloAnimate {

using namespace ZonFiles;
using TaloPublic::TTaloExchangeParameter;

// This is the header's second string; ReadCreativeHeader reads it back but keeps nothing of it.
const char* const CreativeNotice =
    "这个文件是Kavo2002 4.0E版的创意文件，如果您使用更早的版本，将不能支持。";

namespace {

constexpr int16_t DefaultFontSize = 24;
constexpr TColor DefaultFontColor = 0x0000FF; // red

// The subtitle's come and go exchanges use kinds 1 and 2 of family 6.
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

// The stored fields of a text style after its font, in file order.
template <typename TIo, typename TStyle> void StyleFields(TIo&& io, TStyle& s) {
    // Used with both TFieldWriter and TFieldReader, so saving and loading cannot fall out of
    // order.
    io(s.FrontBmpFile, s.EdgeColor, s.EdgeLeft, s.EdgeRight, s.EdgeTop, s.EdgeBottom, s.FontType,
       s.FrontColor2, s.State, s.WordSpace, s.LineSpace, s.WidthSpace, s.HeightSpace);
}

// The stored fields of a subtitle between its style and its pairs, in file order.
template <typename TIo, typename TData> void SubtitleFields(TIo&& io, TData& d) {
    io(d.State, d.WordSpace, d.LineSpace, d.ComeMode, d.GoMode, d.MoveMode, d.Sleep, d.Speed,
       d.Life, d.Reserved1, d.Reserved2, d.WidthSpace, d.HeightSpace, d.PoemText);
}

} // namespace

std::string DefaultFrontBmpFile() {
    return TaloPublic::WorkDirectory + "Texture/Stone/Stone" + "1.bmp";
}

int FontPixelHeight(int points) {
    // Converts points to pixels at 96 per inch, rounded to the nearest: 24 gives 2340 / 72 = 32,
    // and 11 gives 1092 / 72 = 15.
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
    // The source's font is taken when it has one; otherwise this style keeps its own.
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
    StyleFields(TFieldWriter(stream), *this);
}

bool TTaloTextType::LoadFromStream(TStream& stream) {
    // Reads into a copy of this style, so a zero font byte keeps the current font and a failed
    // read changes nothing.
    TTaloTextType read = *this;
    if (ReadByte(stream) != 0) read.Font = ReadFont(stream);
    StyleFields(TFieldReader(stream), read);
    if (!stream.ok()) return false;
    *this = std::move(read);
    return true;
}

// ---- TTaloPoemData ----

TTaloPoemData::TTaloPoemData()
    : Style(std::in_place), ComeExchange(PageExchange(1)), GoExchange(PageExchange(2)) {}

void TTaloPoemData::Assign(const TTaloPoemData& source) {
    // Plain fields come from source, but this record's style and exchanges are kept and assigned
    // into only when both sides have one. A part missing on either side stays as this record had
    // it.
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
    SubtitleFields(TFieldWriter(stream), *this);
    // The count comes before the pairs; loading reckons 8 bytes per pair.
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
    SubtitleFields(TFieldReader(stream), read);
    // Pairs are emptied first, so a count of zero or less loads none.
    read.ClearPairs();
    const int16_t count = ReadInt16(stream);
    if (count > 0) {
        // Checked before resizing, so a bad count cannot allocate more pairs than the stream
        // holds: 1000 pairs need 8000 bytes left.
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
    // The field reads above are not checked one by one, so the stream's state decides here.
    if (!stream.ok()) return false;
    *this = std::move(read);
    return true;
}

// ---- Creative header ----

void WriteCreativeHeader(TStream& stream, const std::string& path) {
    // Writes five strings in order: the version, the notice, the work folder with a trailing
    // backslash, this file's path, and an empty reserved one.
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
    // The globals change only after all five strings read well; the notice is dropped and the
    // loaded path comes from the argument.
    if (!stream.ok()) return false;
    TaloPublic::FileVersion = strings[0];
    TaloPublic::SavedWorkDirectory = strings[2];
    TaloPublic::SavedFilePath = strings[3];
    TaloPublic::CreativeReserved = strings[4];
    TaloPublic::LoadedFilePath = path;
    return true;
}

} // namespace TaloAnimate
