// Conversion between the GBK text stored in the system's files and the UTF-8 used inside the
// programs. GB18030 is the file encoding: every GBK character keeps its bytes, and characters
// GBK lacks still survive a round trip.
#pragma once

#include <string>
#include <string_view>

namespace talo {

// File bytes (GBK / GB18030) to UTF-8. Bytes that are not valid GB18030 become U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

// A byte that continues a UTF-8 character (10xxxxxx): a cut before it splits the character.
inline bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// UTF-8 to file bytes (GB18030). Bytes that are not valid UTF-8 become '?'.
std::string Utf8ToGbk(std::string_view utf8);

// UTF-8 to file bytes as Utf8ToGbk, except that a part between '/' that is not UTF-8 but is
// whole GB18030 is kept as it is: a file name on disk may be raw GBK bytes, which are exactly
// what the system's files store. Read back with GbkToUtf8, such a name is found again through
// its GBK form (talo::ResolveAnyCase), so names round-trip through the files as they are on disk.
std::string TextToFileBytes(std::string_view text);

// Text for showing, from bytes that may hold a raw GBK file name (a name made on disk by a GBK
// system): a part between '/' that is not UTF-8 but is whole GB18030 is shown decoded; the rest
// passes as it is. For the eye only: a file is still opened by the bytes of its own name.
std::string DisplayText(std::string_view bytes);

// Text whose byte counts matter (karaoke lyrics, whose positions step over two-byte characters)
// is read as GBK alone: a byte below 128 is one character, a byte of 128 or more starts a
// two-byte unit. A unit that is not a GBK character (half of a four-byte GB18030 sequence, a
// damaged pair, a lead byte at the end) becomes U+3000, a blank of a character's width.
std::string GbkOnlyToUtf8(std::string_view gbk);
// UTF-8 to GBK bytes alone: a character GBK lacks becomes '?', as does a byte that is not UTF-8.
std::string Utf8ToGbkOnly(std::string_view utf8);

// UTF-8 to code page 936 as text is walked glyph by glyph: every character is one byte below
// 128 or two bytes (a lead byte of 128 or more and its trail byte). A character that has no
// such form (outside GBK, or the one-byte euro sign) becomes '?', as do bytes that are not
// valid UTF-8.
std::string Utf8ToCodePage936(std::string_view utf8);

} // namespace talo
