// The six text styles of karaoke text (title, speaker, the two lyric lines unsung and sung) and
// the default-style file "OkFont.old" in the program folder, which holds one style-set record.
#pragma once

#include "TaloAnimateText.h"

#include <array>
#include <optional>
#include <string>

namespace TaloAnimate {

// Style indexes, named after the tabs of the karaoke style dialog.
enum TOkStyle {
    okTitle = 0,     // "歌名"
    okSpeaker = 1,   // "提示": the text up to and including the first ':'
    okUpper = 2,     // "歌词1"
    okLower = 3,     // "歌词2"
    okUpperSung = 4, // "唱后1"
    okLowerSung = 5, // "唱后2"
};
constexpr int OkStyleCount = 6;

class TTaloOkType {
public:
    // Where the defaults come from: the built-in styles alone, or with "OkFont.old" read over
    // them when it exists (what every new style set does).
    enum class TSource { BuiltIn, WithOkFont };

    explicit TTaloOkType(TSource source = TSource::WithOkFont);

    std::array<std::optional<TTaloTextType>, OkStyleCount> Styles;

    // Each style present here takes the source's style of the same index.
    void Assign(const TTaloOkType& source);

    // Six presence bytes, each followed by a style record when set.
    void SaveToStream(ZonFiles::TStream& stream) const;
    // A presence byte of 1 creates a missing style; 0 leaves the style as it is. On a short or
    // damaged stream nothing changes and the result is false.
    bool LoadFromStream(ZonFiles::TStream& stream);

    // Reads "OkFont.old" over the present styles: the user's own copy when there is one, else
    // the program folder's. False, with the styles unchanged, when it is missing or damaged.
    bool LoadOkFont();
    // Writes the styles to `path` (by default OkFontTarget()), replacing it only on success.
    bool SaveOkFont(const std::string& path = {}) const;

    // The "OkFont.old" new style sets read ("" when there is none).
    static std::string OkFontSource();
    // Where the default styles are saved: the user's own copy when there is one or the program
    // folder is read-only, so that what is saved is what the next style set reads.
    static std::string OkFontTarget();

    bool operator==(const TTaloOkType&) const = default;
};

} // namespace TaloAnimate
