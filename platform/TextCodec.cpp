#include "TextCodec.h"

#include <cerrno>
#include <iconv.h>
#include <memory>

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

// Converts with iconv; an invalid or incomplete sequence skips one input byte and emits
// `replacement`, so damaged text never stops a reader.
std::string Convert(const char* to, const char* from, std::string_view input,
                    std::string_view replacement) {
    if (IsAscii(input)) return std::string(input);
    thread_local IconvHandle toUtf8 = OpenConverter("UTF-8", "GB18030");
    thread_local IconvHandle toGbk = OpenConverter("GB18030", "UTF-8");
    iconv_t cd = static_cast<iconv_t>(std::string_view(to) == "UTF-8" ? toUtf8.get() : toGbk.get());
    if (!cd) return std::string(input);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    std::string output;
    output.reserve(input.size() * 3 / 2 + 4);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        output.append(buffer, out - buffer);
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            output.append(replacement);
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return output;
}

} // namespace

std::string GbkToUtf8(std::string_view gbk) {
    return Convert("UTF-8", "GB18030", gbk, "\xEF\xBF\xBD");
}

std::string Utf8ToGbk(std::string_view utf8) { return Convert("GB18030", "UTF-8", utf8, "?"); }

} // namespace talo
