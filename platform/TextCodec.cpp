#include "TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <optional>

namespace talo {
namespace {

bool IsAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle OpenConverter(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    return IconvHandle(cd);
}

// Bytes of the UTF-8 sequence at `at` that iconv refused: its lead byte and the continuation
// bytes that follow it, so one character becomes one replacement.
size_t Utf8SequenceBytes(const char* at, size_t left) {
    const unsigned char lead = static_cast<unsigned char>(at[0]);
    const size_t wanted = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 1;
    size_t bytes = 1;
    while (bytes < wanted && bytes < left && IsUtf8Continuation(at[bytes]))
        ++bytes;
    return bytes;
}

// Runs `input` through `cd`, appending to `output`. At an invalid or incomplete sequence it asks
// `skipInvalid(at, left)` how many bytes to step over, after which converting goes on from a
// fresh state; 0 stops there. False when it stopped.
template <class SkipInvalid>
bool RunConverter(iconv_t cd, std::string_view input, std::string& output,
                  SkipInvalid skipInvalid) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        output.append(buffer, out - buffer);
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            const size_t skipped = skipInvalid(in, inLeft);
            if (skipped == 0) return false;
            in += skipped;
            inLeft -= skipped;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return true;
}

// The whole of `input` converted by `cd`, or nothing when any of it is not valid in the source
// encoding.
std::optional<std::string> ConvertWhole(iconv_t cd, std::string_view input) {
    if (cd == nullptr) return std::nullopt;
    std::string output;
    if (!RunConverter(cd, input, output, [](const char*, size_t) { return size_t(0); }))
        return std::nullopt;
    return output;
}

// Converts with iconv; an invalid or incomplete sequence emits `replacement` and is skipped
// (one byte of GB18030, one whole character of UTF-8), so damaged text never stops a reader.
std::string Convert(const char* to, const char* from, std::string_view input,
                    std::string_view replacement) {
    if (IsAscii(input)) return std::string(input);
    thread_local IconvHandle toUtf8 = OpenConverter("UTF-8", "GB18030");
    thread_local IconvHandle toGbk = OpenConverter("GB18030", "UTF-8");
    thread_local IconvHandle toGbkOnly = OpenConverter("GBK", "UTF-8");
    const bool fromUtf8 = std::string_view(from) == "UTF-8";
    const bool gbkOnly = std::string_view(to) == "GBK";
    iconv_t cd = static_cast<iconv_t>(gbkOnly    ? toGbkOnly.get()
                                      : fromUtf8 ? toGbk.get()
                                                 : toUtf8.get());
    if (!cd) return std::string(input);

    std::string output;
    output.reserve(input.size() * 3 / 2 + 4);
    RunConverter(cd, input, output, [&](const char* at, size_t left) {
        output.append(replacement);
        return fromUtf8 ? Utf8SequenceBytes(at, left) : size_t(1);
    });
    return output;
}

} // namespace

std::string GbkToUtf8(std::string_view gbk) {
    return Convert("UTF-8", "GB18030", gbk, "\xEF\xBF\xBD");
}

std::string Utf8ToGbk(std::string_view utf8) {
    return Convert("GB18030", "UTF-8", utf8, "?");
}

namespace {

// Converts a path one part between slashes at a time, so that each name keeps its own encoding.
template <typename ConvertPart>
std::string ConvertPathParts(std::string_view path, ConvertPart convertPart) {
    std::string output;
    output.reserve(path.size() * 3 / 2 + 4);
    for (size_t at = 0; at <= path.size();) {
        const size_t slash = std::min(path.find('/', at), path.size());
        convertPart(path.substr(at, slash - at), output);
        if (slash < path.size()) output += '/';
        at = slash + 1;
    }
    return output;
}

} // namespace

std::string TextToFileBytes(std::string_view text) {
    if (IsAscii(text)) return std::string(text);
    thread_local IconvHandle toGbk = OpenConverter("GB18030", "UTF-8");
    thread_local IconvHandle toUtf8 = OpenConverter("UTF-8", "GB18030");
    return ConvertPathParts(text, [](std::string_view part, std::string& output) {
        if (auto gbk = ConvertWhole(static_cast<iconv_t>(toGbk.get()), part))
            output += *gbk;
        else if (ConvertWhole(static_cast<iconv_t>(toUtf8.get()), part))
            output += part; // already the file's own bytes
        else
            output += Utf8ToGbk(part);
    });
}

std::string DisplayText(std::string_view bytes) {
    if (IsAscii(bytes)) return std::string(bytes);
    thread_local IconvHandle fromUtf8 = OpenConverter("UTF-8", "UTF-8");
    thread_local IconvHandle toUtf8 = OpenConverter("UTF-8", "GB18030");
    return ConvertPathParts(bytes, [](std::string_view part, std::string& output) {
        if (ConvertWhole(static_cast<iconv_t>(fromUtf8.get()), part))
            output += part;
        else if (auto decoded = ConvertWhole(static_cast<iconv_t>(toUtf8.get()), part))
            output += *decoded;
        else
            output += part;
    });
}

std::string GbkOnlyToUtf8(std::string_view gbk) {
    if (IsAscii(gbk)) return std::string(gbk);
    thread_local IconvHandle fromGbk = OpenConverter("UTF-8", "GBK");
    iconv_t cd = static_cast<iconv_t>(fromGbk.get());
    constexpr std::string_view blank = "\xE3\x80\x80"; // U+3000
    std::string output;
    output.reserve(gbk.size() * 3 / 2 + 4);
    for (size_t at = 0; at < gbk.size();) {
        const unsigned char lead = static_cast<unsigned char>(gbk[at]);
        if (lead < 0x80) {
            output += static_cast<char>(lead);
            ++at;
            continue;
        }
        if (at + 1 >= gbk.size() || !cd) {
            output.append(blank);
            at = gbk.size();
            continue;
        }
        char unit[2] = {gbk[at], gbk[at + 1]};
        char* in = unit;
        size_t inLeft = 2;
        char buffer[8];
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            output.append(blank);
        else
            output.append(buffer, out - buffer);
        at += 2;
    }
    return output;
}

std::string Utf8ToGbkOnly(std::string_view utf8) {
    return Convert("GBK", "UTF-8", utf8, "?");
}

std::string Utf8ToCodePage936(std::string_view utf8) {
    const std::string bytes = Utf8ToGbkOnly(utf8);
    // GBK's converter gives the euro sign the single byte 0x80, which would start a two-byte
    // character; every other byte of 128 or more it writes leads a pair.
    std::string walked;
    walked.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            walked += char(byte);
        } else if (byte >= 0x81 && byte <= 0xFE && i + 1 < bytes.size()) {
            walked += bytes[i];
            walked += bytes[++i];
        } else {
            walked += '?';
        }
    }
    return walked;
}

} // namespace talo
