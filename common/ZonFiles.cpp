/*
 * Binary readers and writers over TStream: little-endian integers and floating-point numbers,
 * strings with a 16-bit length prefix, font records and rectangles. A file-size lookup also
 * accepts a wildcard name. Text passes through a converter to the file's byte encoding on write
 * and from GBK on read; the Raw variants move bytes unchanged. Readers return zero or empty values
 * on a short read, and WriteRect reports the stream's state after its writes.
 */
#include "ZonFiles.h"

#include "Paths.h"
#include "TextCodec.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <fnmatch.h>
#include <optional>

namespace fs = std::filesystem;

namespace ZonFiles {
namespace {

// The value is converted to unsigned so that the right shifts of a negative value are defined.
// Byte i holds bits 8i to 8i+7, so int16_t 0x1234 is written as 34 12.
template <typename T> void WriteLittle(TStream& stream, T value) {
    using U = std::make_unsigned_t<T>;
    U bits = static_cast<U>(value);
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    stream.Write(bytes, sizeof bytes);
}

template <typename T> T ReadLittle(TStream& stream) {
    uint8_t bytes[sizeof(T)] = {};
    // On a short read, any bytes that did arrive are discarded and the result is zero.
    if (stream.Read(bytes, sizeof bytes) < sizeof bytes) return T{};
    std::make_unsigned_t<T> bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<std::make_unsigned_t<T>>(bytes[i]) << (8 * i);
    return static_cast<T>(bits);
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != name.npos; }

} // namespace

std::string AddBackslash(std::string_view path) {
    std::string result(path);
    // Either separator counts as already present. An empty path stays empty rather than becoming
    // "/".
    if (!result.empty() && result.back() != '/' && result.back() != '\\') result += '/';
    return result;
}

std::string UpperExt(std::string_view path) { return talo::AsciiUpper(talo::ExtractFileExt(path)); }

int WriteString(TStream& stream, std::string_view text) {
    return WriteRawString(stream, talo::TextToFileBytes(text));
}

int WriteRawString(TStream& stream, std::string_view bytes) {
    // An oversized string marks the stream failed, writes nothing, and returns -1 instead of a
    // length.
    if (bytes.size() > MaxStringBytes) {
        stream.MarkFailed();
        return -1;
    }
    // The layout is the count as int16_t, then the bytes. For example, "abc" is stored as 03 00 61
    // 62 63.
    WriteInt16(stream, static_cast<int16_t>(bytes.size()));
    stream.Write(bytes.data(), bytes.size());
    return static_cast<int>(bytes.size());
}

std::string ReadString(TStream& stream) { return talo::GbkToUtf8(ReadRawString(stream)); }

std::string ReadRawString(TStream& stream) {
    int16_t count = ReadInt16(stream);
    // A zero or negative count gives an empty string. Only the two count bytes have been consumed.
    if (count <= 0) return "";
    // A count beyond the end of the stream is damage: nothing is allocated for it, and what is
    // left is consumed as a short read would.
    if (count > stream.Remaining()) {
        stream.Seek(stream.Size());
        stream.MarkFailed();
        return "";
    }
    std::string bytes(static_cast<size_t>(count), '\0');
    if (stream.Read(bytes.data(), bytes.size()) < bytes.size()) return "";
    return bytes;
}

void WriteFont(TStream& stream, const TFontRecord& font) {
    WriteRawFont(stream, TRawFontRecord{talo::Utf8ToGbk(font.Name), font.Color, font.Size,
                                        font.Bold, font.Italic, font.Underline, font.StrikeOut});
}

TFontRecord ReadFont(TStream& stream) {
    const TRawFontRecord raw = ReadRawFont(stream);
    // Any nonzero style byte reads as true, not only 1.
    return TFontRecord{
        talo::GbkToUtf8(raw.Name), raw.Color,          raw.Size,          raw.Bold != 0,
        raw.Italic != 0,           raw.Underline != 0, raw.StrikeOut != 0};
}

// Field order is name, 32-bit colour, 16-bit size, then one byte each for bold, italic, underline
// and strike-out. ReadRawFont reads them in the same order.
void WriteRawFont(TStream& stream, const TRawFontRecord& font) {
    WriteRawString(stream, font.Name);
    WriteUInt32(stream, font.Color);
    WriteInt16(stream, font.Size);
    for (uint8_t style : {font.Bold, font.Italic, font.Underline, font.StrikeOut})
        WriteByte(stream, style);
}

TRawFontRecord ReadRawFont(TStream& stream) {
    TRawFontRecord font;
    font.Name = ReadRawString(stream);
    font.Color = ReadUInt32(stream);
    font.Size = ReadInt16(stream);
    for (uint8_t* style : {&font.Bold, &font.Italic, &font.Underline, &font.StrikeOut})
        *style = ReadByte(stream);
    return font;
}

int32_t WriteInteger(TStream& stream, int32_t value) {
    WriteLittle(stream, value);
    return value;
}

int32_t ReadInteger(TStream& stream) { return ReadLittle<int32_t>(stream); }

// Writes Left, Top, Right, Bottom, the order ReadRect expects. The result reflects the stream
// after all four writes.
bool WriteRect(TStream& stream, const TRect& rect) {
    WriteInteger(stream, rect.Left);
    WriteInteger(stream, rect.Top);
    WriteInteger(stream, rect.Right);
    WriteInteger(stream, rect.Bottom);
    return stream.ok();
}

void ReadRect(TStream& stream, TRect& rect) {
    rect.Left = ReadInteger(stream);
    rect.Top = ReadInteger(stream);
    rect.Right = ReadInteger(stream);
    rect.Bottom = ReadInteger(stream);
}

void WriteByte(TStream& stream, uint8_t value) { stream.Write(&value, 1); }
uint8_t ReadByte(TStream& stream) { return ReadLittle<uint8_t>(stream); }
void WriteBool(TStream& stream, bool value) { WriteByte(stream, value ? 1 : 0); }
bool ReadBool(TStream& stream) { return ReadByte(stream) != 0; }
void WriteInt16(TStream& stream, int16_t value) { WriteLittle(stream, value); }
int16_t ReadInt16(TStream& stream) { return ReadLittle<int16_t>(stream); }
void WriteUInt32(TStream& stream, uint32_t value) { WriteLittle(stream, value); }
uint32_t ReadUInt32(TStream& stream) { return ReadLittle<uint32_t>(stream); }
void WriteInt64(TStream& stream, int64_t value) { WriteLittle(stream, value); }
int64_t ReadInt64(TStream& stream) { return ReadLittle<int64_t>(stream); }
// Floats are stored by bit pattern, so 1.0f becomes 00 00 80 3F.
void WriteFloat(TStream& stream, float value) { WriteLittle(stream, std::bit_cast<uint32_t>(value)); }
float ReadFloat(TStream& stream) { return std::bit_cast<float>(ReadLittle<uint32_t>(stream)); }
void WriteDouble(TStream& stream, double value) {
    WriteLittle(stream, std::bit_cast<uint64_t>(value));
}
double ReadDouble(TStream& stream) { return std::bit_cast<double>(ReadLittle<uint64_t>(stream)); }

// Without a wildcard in the name part, this gives the size of the existing regular file. With one,
// it gives the size of the first match by name. Zero is returned for a missing file, an error or
// no match, so zero cannot be told apart from an empty file.
int64_t FileSizeOf(std::string_view pathOrMask) {
    std::error_code ec;
    std::string name = talo::ExtractFileName(pathOrMask);
    if (!HasWildcard(name)) {
        std::string found = talo::FindExistingFile(pathOrMask);
        if (found.empty() || !fs::is_regular_file(found, ec)) return 0;
        auto size = fs::file_size(found, ec);
        return ec ? 0 : static_cast<int64_t>(size);
    }
    std::string folderPart = talo::ExtractFileDir(talo::MapWindowsPath(pathOrMask));
    // A mask with no folder part is looked up in the current directory.
    std::string folder = folderPart.empty() ? "." : talo::FindExistingFile(folderPart);
    if (folder.empty()) return 0;
    // The first match in name order, so the answer does not depend on the directory's order.
    std::optional<fs::path> first;
    // Iteration stops quietly at the first error, and the size is then taken from whatever matched
    // before the error.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // Shell-style matching that ignores case, so "*.JPG" matches "a.jpg". Only regular files
        // take part.
        if (fnmatch(name.c_str(), it->path().filename().c_str(), FNM_CASEFOLD) != 0) continue;
        if (!first || it->path().filename() < first->filename()) first = it->path();
    }
    if (!first) return 0;
    auto size = fs::file_size(*first, ec);
    return ec ? 0 : static_cast<int64_t>(size);
}

} // namespace ZonFiles
