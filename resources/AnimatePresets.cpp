#include "AnimatePresets.h"

#include "FrameResources.h"
#include "PresetFiles.h"
#include "TaloAniPreset.h"
#include "TaloPropertyDemoer.h"
#include "TaloPublic.h"
#include "TaloRunAnimate.h"
#include "kvDx8.h"

#include <vector>

namespace {

// Colours as the preset files store them: 0x00BBGGRR.
constexpr ZonFiles::TColor White = 0xFFFFFF, Red = 0x2020FF, Pink = 0xB080FF, Rose = 0x8040E0,
                           Gold = 0x00C8FF, Yellow = 0x40FFFF, SkyBlue = 0xFFD8A0,
                           IceBlue = 0xFFF0E0, Silver = 0xE0E0E0, Lilac = 0xFFB0D0;

// A strip starts when the decoration has faded in.
constexpr int32_t DefaultStripStart = 3000;

// How a decoration takes its colour: from the preset's list, at random, or not at all (from its
// pictures, or the ripple, which has none); and whether it offers a choice of pictures.
enum class TLook { Listed, RandomColours, PictureColours, NoColour };

// One preset: the decoration type, its file name, the count and duration (in seconds) of a new
// item, how it looks, the colours it is listed with and when its strip starts.
struct TPreset {
    int16_t Type;
    const char* Name;
    int16_t Count;
    int16_t Seconds;
    TLook Look;
    std::vector<ZonFiles::TColor> Colours = {};
    int32_t StripStart = DefaultStripStart;
};

// The lit shapes (types 1 to 15) are shapes without pictures; the sprites (16 to 34 but the
// ripple and the rainbow, which makes its own band) show the decoration's own pictures.
const std::vector<TPreset>& Presets() {
    static const std::vector<TPreset> presets = {
        {1, "彩色纸片", 60, 10, TLook::RandomColours},
        {2, "闪亮钻石", 15, 10, TLook::Listed, {White, IceBlue, SkyBlue, Lilac}},
        {3, "飘落花瓣", 40, 10, TLook::Listed, {Pink, Rose, White}},
        {4, "花朵绽放", 12, 10, TLook::RandomColours},
        {5, "彩色金字塔", 30, 10, TLook::RandomColours},
        {6, "彩色方块", 30, 10, TLook::RandomColours},
        {7, "红心飘落", 20, 10, TLook::Listed, {Red, Pink, Rose}},
        {8, "金色五角星", 30, 10, TLook::Listed, {Gold, Yellow}},
        {9, "四角星旋转", 20, 10, TLook::Listed, {White, Gold, SkyBlue}},
        {10, "八角星旋转", 20, 10, TLook::Listed, {Silver, IceBlue, Gold}},
        {11, "六角星飘落", 30, 10, TLook::Listed, {SkyBlue, IceBlue, White}},
        {12, "纸飞机", 12, 10, TLook::RandomColours},
        {13, "纸船", 12, 10, TLook::RandomColours},
        {14, "飞箭", 10, 10, TLook::Listed, {Gold, Red}},
        {15, "风车", 12, 10, TLook::RandomColours},
        {16, "雪花", 80, 10, TLook::Listed, {White, IceBlue}},
        {17, "喜字", 20, 10, TLook::Listed, {Red, Gold}},
        {18, "彩球", 30, 10, TLook::RandomColours},
        {19, "旋转彩灯", 15, 10, TLook::RandomColours},
        {20, "红灯笼", 10, 10, TLook::Listed, {Red, Rose}},
        {21, "落叶", 30, 10, TLook::PictureColours},
        {22, "秋叶飞舞", 30, 10, TLook::PictureColours},
        {23, "落花", 40, 10, TLook::PictureColours},
        {24, "花丛摇曳", 30, 10, TLook::PictureColours},
        {25, "蝴蝶飞舞", 12, 10, TLook::PictureColours},
        {26, "彩色蝴蝶", 12, 10, TLook::RandomColours},
        {27, "镜头光斑", 8, 10, TLook::RandomColours},
        {28, "闪烁星光", 20, 10, TLook::Listed, {White, Gold, SkyBlue}},
        {29, "烟花", 60, 15, TLook::RandomColours},
        {30, "水波纹", 50, 10, TLook::NoColour},
        {31, "飘舞光带", 20, 10, TLook::Listed, {White, Pink, SkyBlue}},
        // The rainbow stands in place once it has faded in: its strip shows it growing clear.
        {32, "彩虹", 1, 10, TLook::NoColour, {}, 1800},
        {33, "彩色气球", 20, 10, TLook::RandomColours},
        {34, "泡泡", 60, 10, TLook::Listed, {IceBlue, SkyBlue, White}},
    };
    return presets;
}

bool ShowsPictures(int16_t type) {
    return type >= 16 && type != 30 && type != 32;
}

// The record of a new decoration item of this preset. Sprites leave their picture list empty,
// so they show the decoration's own pictures wherever the program folder lies.
TaloPublic::TTaloAnimatePar RecordOf(const TPreset& preset) {
    TaloPublic::TTaloAnimatePar par;
    par.DecorationType = preset.Type;
    par.Life = preset.Seconds * 1000;
    par.Count = preset.Count;
    par.RandomColor = preset.Look == TLook::Listed ? 0 : 1;
    par.Colors = preset.Colours;
    par.SetTexture = ShowsPictures(preset.Type) ? 1 : 0;
    par.RandomTexture = 1;
    par.DefaultCount = preset.Count;
    par.DefaultLife = preset.Seconds * 1000;
    return par;
}

// Until its strip starts the preview runs in coarse steps, so that the particles have moved on
// from their start as in a dialog whose "保存" was pressed a few seconds into the preview.
constexpr int32_t WarmUpStep = 250;

bool WritePreset(TkvDx8& dx8, TTaloPropertyDemoer& demoer, const TPreset& preset,
                 const std::string& written) {
    // Seeded per preset: the decoration's random start and motion are the same at every build,
    // so an unchanged preset is not written again.
    TaloPublic::FillRandomTable(uint32_t(1000 + preset.Type));
    const TaloPublic::TTaloAnimatePar par = RecordOf(preset);
    const auto run = TaloAniPreset::MakePreviewRun(&dx8, par);
    for (int32_t t = 0; t < preset.StripStart; t += WarmUpStep) {
        demoer.BeginFrame();
        run->Run(t);
        demoer.EndFrame();
    }
    return TaloAniPreset::SaveAnimatePreset(demoer, *run, par, preset.StripStart, {}, written);
}

} // namespace

bool MakeAnimatePresets(const std::string& folder) {
    // Drawn as the decoration dialog saves them, over the background the settings give.
    TPresetDevice device;
    if (!device.Ready("decoration presets") || !MakeFolder(folder)) return false;
    TTaloPropertyDemoer demoer(&device.Dx8);
    bool ok = true;
    for (const TPreset& preset : Presets())
        ok &= WritePresetFile(folder + preset.Name + ".Ani", [&](const std::string& written) {
            return WritePreset(device.Dx8, demoer, preset, written);
        });
    return ok;
}
