/*
 * Turns a stored face name into the font families to try, the name itself first, then the
 * installed CJK families the table lists for it, or one fallback family when the table has none.
 * SubstitutedFont sets that list on a font at a pixel height.
 */
#include "FontSubstitution.h"

namespace talo {

namespace {

struct TSubstitute {
    const char* Face;
    // Null entries are skipped, so a face may list fewer than three families.
    const char* Families[3];
};

// Serif faces to the Ming faces, sans faces to the WenQuanYi faces, script faces to Kai.
const TSubstitute Table[] = {
    {"宋体", {"AR PL UMing CN", "WenQuanYi Zen Hei", nullptr}},
    {"新宋体", {"AR PL UMing CN", "WenQuanYi Zen Hei", nullptr}},
    {"仿宋_GB2312", {"AR PL UMing CN", "WenQuanYi Zen Hei", nullptr}},
    {"黑体", {"WenQuanYi Zen Hei", "WenQuanYi Micro Hei", nullptr}},
    {"楷体_GB2312", {"AR PL UKai CN", "WenQuanYi Zen Hei", nullptr}},
    {"隶书", {"AR PL UKai CN", "WenQuanYi Zen Hei", nullptr}},
};

} // namespace

QStringList SubstituteFamilies(const std::string& face) {
    QStringList families{QString::fromStdString(face)};
    for (const TSubstitute& s : Table)
        if (face == s.Face)
            for (const char* family : s.Families)
                if (family) families << QString::fromUtf8(family);
    // A face not in the table, such as "Arial", becomes {"Arial", "WenQuanYi Zen Hei"}.
    if (families.size() == 1) families << "WenQuanYi Zen Hei";
    return families;
}

QFont SubstitutedFont(const std::string& face, int pixelHeight) {
    QFont font;
    font.setFamilies(SubstituteFamilies(face));
    font.setPixelSize(pixelHeight);
    return font;
}

} // namespace talo
