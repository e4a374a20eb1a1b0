// How every file of the system stores its basic values (little-endian integers, strings with a
// 16-bit count and GBK bytes, rectangles, font records), and the small path helpers all programs
// use. Every record reader and writer of the editor and the tools is built from these.
#pragma once

#include "ZonStream.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ZonFiles {

// Class-library colour 0x00BBGGRR; a set top byte marks a system colour.
using TColor = uint32_t;

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

// The stored font: face name, colour, size in points and the four style flags.
struct TFontRecord {
    std::string Name; // UTF-8; stored as GBK
    TColor Color = 0;
    int16_t Size = 9;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    bool operator==(const TFontRecord&) const = default;
};

// The same stored font kept as the file's bytes: the face name in GBK and the four style bytes
// as read, for records that write back exactly what they read (karaoke lyrics).
struct TRawFontRecord {
    std::string Name; // GBK bytes
    TColor Color = 0;
    int16_t Size = 0; // points
    uint8_t Bold = 0, Italic = 0, Underline = 0, StrikeOut = 0;
    bool operator==(const TRawFontRecord&) const = default;
};

// The longest text a string field can hold: its count is read back as a signed 16-bit value.
constexpr size_t MaxStringBytes = 32767;

// "dir" -> "dir/"; a path that already ends in a separator, or an empty one, is unchanged.
std::string AddBackslash(std::string_view path);
// The extension with its dot, upper-cased; "" when there is none.
std::string UpperExt(std::string_view path);

// Writes the count and the GBK bytes of `text` (talo::TextToFileBytes: a file name that is raw
// GBK bytes on disk is written as those bytes). Result: the bytes written of the text. A text
// longer than MaxStringBytes in GBK is refused: nothing is written, the stream is marked failed
// and the result is -1, so no count ever differs from the bytes that follow it.
int WriteString(TStream& stream, std::string_view text);
// Reads a string; a negative count or a short read gives "" (the bytes read stay consumed).
std::string ReadString(TStream& stream);

// The same string fields kept as the file's own bytes, for records whose byte counts matter
// (karaoke lyrics): written and read back unchanged, with no conversion.
int WriteRawString(TStream& stream, std::string_view bytes);
std::string ReadRawString(TStream& stream);

void WriteFont(TStream& stream, const TFontRecord& font);
TFontRecord ReadFont(TStream& stream);
void WriteRawFont(TStream& stream, const TRawFontRecord& font);
TRawFontRecord ReadRawFont(TStream& stream);

int32_t WriteInteger(TStream& stream, int32_t value);
int32_t ReadInteger(TStream& stream);
bool WriteRect(TStream& stream, const TRect& rect);
void ReadRect(TStream& stream, TRect& rect);

// Further fixed-size values of the record writers. A short read gives 0 and fails the stream.
void WriteByte(TStream& stream, uint8_t value);
uint8_t ReadByte(TStream& stream);
void WriteBool(TStream& stream, bool value);
bool ReadBool(TStream& stream);
void WriteInt16(TStream& stream, int16_t value);
int16_t ReadInt16(TStream& stream);
void WriteUInt32(TStream& stream, uint32_t value);
uint32_t ReadUInt32(TStream& stream);
void WriteInt64(TStream& stream, int64_t value);
int64_t ReadInt64(TStream& stream);
void WriteFloat(TStream& stream, float value);
float ReadFloat(TStream& stream);
void WriteDouble(TStream& stream, double value);
double ReadDouble(TStream& stream);

// The plain fields of a record, stored in the order they are named: `TFieldWriter{stream}(a, b, c)`
// writes them, `TFieldReader{stream}(a, b, c)` reads them back. A record names its fields once, in
// a function that both its writer and its reader call, so the two cannot drift apart. A field's
// type is its stored form: int16_t and uint16_t 16 bits, uint8_t a byte, int32_t and uint32_t
// 32 bits, std::string a string, TRect four 32-bit sides; any other type does not compile.
class TFieldWriter {
public:
    explicit TFieldWriter(TStream& stream) : stream_(stream) {}
    template <typename... TFields> void operator()(const TFields&... fields) {
        (Write(fields), ...);
    }

private:
    void Write(int16_t value) { WriteInt16(stream_, value); }
    void Write(uint16_t value) { WriteInt16(stream_, static_cast<int16_t>(value)); }
    void Write(uint8_t value) { WriteByte(stream_, value); }
    void Write(int32_t value) { WriteInteger(stream_, value); }
    void Write(uint32_t value) { WriteUInt32(stream_, value); }
    void Write(const std::string& text) { WriteString(stream_, text); }
    void Write(const TRect& rect) { WriteRect(stream_, rect); }
    template <typename T> void Write(const T&) = delete;
    TStream& stream_;
};

class TFieldReader {
public:
    explicit TFieldReader(TStream& stream) : stream_(stream) {}
    template <typename... TFields> void operator()(TFields&... fields) { (Read(fields), ...); }

private:
    void Read(int16_t& value) { value = ReadInt16(stream_); }
    void Read(uint16_t& value) { value = static_cast<uint16_t>(ReadInt16(stream_)); }
    void Read(uint8_t& value) { value = ReadByte(stream_); }
    void Read(int32_t& value) { value = ReadInteger(stream_); }
    void Read(uint32_t& value) { value = ReadUInt32(stream_); }
    void Read(std::string& text) { text = ReadString(stream_); }
    void Read(TRect& rect) { ReadRect(stream_, rect); }
    template <typename T> void Read(T&) = delete;
    TStream& stream_;
};

// Size in bytes of the first file found for a path or a mask ('*' and '?' in the name, matched
// ignoring case); 0 when none is found.
int64_t FileSizeOf(std::string_view pathOrMask);

} // namespace ZonFiles
