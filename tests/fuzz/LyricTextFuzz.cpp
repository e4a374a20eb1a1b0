// A lyric text imported into the timing tool: any bytes give UTF-8 (the bytes themselves when
// they are UTF-8), and timing its lines with keys taken from the same bytes keeps every mark on a
// line of its track, in rising time.
#include "FuzzInput.h"
#include "TaloOPENFILS.h"
#include "TaloOkTiming.h"
#include "TextCodec.h"

#include <QStringDecoder>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void CheckMarks(const std::vector<TTaloOkMark>& marks, const std::vector<OkLine>& lines) {
    for (size_t i = 0; i < marks.size(); ++i) {
        if (!ValidOkLine(lines, marks[i].Line)) Fail("a mark names no line of its track");
        if (i && marks[i].Time < marks[i - 1].Time) Fail("mark times fall");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = LyricTextOf(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder decodes when its result becomes a string.
    const QString decodedText = utf8(QByteArray::fromStdString(text));
    if (utf8.hasError()) Fail("the imported text is not UTF-8");
    // Whole UTF-8: the input ends on a whole character too. A text cut off inside its last
    // character is read as UTF-8 without that piece.
    QStringDecoder check(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString decodedBytes = check(QByteArray::fromStdString(bytes));
    if (!check.hasError() && bytes.rfind("\xEF\xBB\xBF", 0) != 0 && text != bytes)
        Fail("UTF-8 text changed on import");

    TTaloOkDemoer model;
    int32_t now = 0;
    TTaloOkTiming timing(model, [&now] { return now; });
    timing.Start(SplitOkText(talo::Utf8ToGbkOnly(text)), 0);
    for (size_t i = 0; i < std::min<size_t>(size, 256); ++i) {
        const int key = "0123567899A"[data[i] % 11];
        now += data[i] % 7;
        if (data[i] & 0x80)
            timing.KeyUp(key);
        else
            timing.KeyDown(key, (data[i] & 0x40) != 0);
    }
    CheckMarks(model.UpperMarks, model.UpperLines);
    CheckMarks(model.LowerMarks, model.LowerLines);
    return 0;
}
