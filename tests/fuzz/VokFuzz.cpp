// The karaoke lyric file ".Vok". A refused file must leave the model as it was; a read file must
// be written back byte for byte, and the model's queries at any time must stay inside its lines.
#include "FuzzInput.h"
#include "TaloOKTYPE.h"
#include "ZonStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Measures nothing and draws nothing; only the model's own indexing is exercised.
class TNullCanvas : public TOkCanvas {
public:
    void SetFont(const TOkFont&) override {}
    int TextWidth(std::string_view gbk) override { return int(gbk.size()); }
    int TextHeight(std::string_view) override { return 1; }
    void TextOut(int, int, std::string_view, uint32_t, const TOkRect*) override {}
    void Disc(const TOkRect&, uint32_t) override {}
};

std::vector<uint8_t> Saved(const TTaloOkDemoer& model) {
    ZonFiles::TMemoryStream stream;
    model.SaveToStream(stream);
    return stream.Bytes();
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TTaloOkDemoer model;
    model.SetLines({":title", ",upper", "lower"});
    model.UpperMarks = {{0, 0, 0}, {10, 1, 2}};
    const std::vector<uint8_t> before = Saved(model);
    std::vector<std::string> lines;
    ZonFiles::TMemoryStream in(std::vector<uint8_t>(data, data + size));
    if (!model.LoadFromStream(in, &lines)) {
        if (Saved(model) != before) Fail("a refused file changed the model");
        return 0;
    }
    // What was read is written as it came; a second round changes nothing.
    const std::vector<uint8_t> written = Saved(model);
    TTaloOkDemoer again;
    ZonFiles::TMemoryStream second(written);
    if (!again.LoadFromStream(second, &lines) || Saved(again) != written)
        Fail("a file read and written again changed");
    TNullCanvas canvas;
    for (const auto* marks : {&model.UpperMarks, &model.LowerMarks})
        for (size_t i = 0; i < marks->size() && i < 64; ++i)
            for (int32_t delta : {-1, 0, 1}) {
                // Next to the mark, within what a time can hold.
                const int32_t time = int32_t(std::clamp<int64_t>(
                    int64_t((*marks)[i].Time) + delta, INT32_MIN, INT32_MAX));
                model.GetHighlight(time);
                model.DrawAt(canvas, 352, 288, time);
            }
    model.SeekTo(model.UpperMarks.empty() ? 0 : model.UpperMarks.back().Time);
    model.Advance(model.CurrentUpperLine(), 1 << 30);
    model.Advance(model.CurrentLowerLine(), 1 << 30);
    return 0;
}
