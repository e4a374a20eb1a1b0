#include "SubtitlePresets.h"

#include "FrameResources.h"
#include "PresetFiles.h"
#include "TaloAnimatePoem.h"
#include "TaloPoemPreset.h"
#include "TaloPropertyDemoer.h"
#include "TaloPublic.h"

#include <algorithm>

namespace {

// One preset: its file name, the subtitle's effect, layout and speed (ms a pixel), the text
// its strip shows and the font size in points.
struct TSubtitlePreset {
    const char* Name;
    int32_t MoveMode;
    uint16_t State;
    int32_t Speed;
    const char* Text;
    int16_t Points;
};

// The motion a new subtitle item starts with: lines scrolling up.
constexpr TSubtitlePreset Presets[] = {
    {"向上滚动字幕", 0, 1, 10, "春眠不觉晓\r\n处处闻啼鸟", 36},
};

// A decoration record of type 35 whose dropped item lasts as long as its subtitle moves, in
// whole seconds (as the subtitle dialog gives an item its length).
TaloPublic::TTaloAnimatePar ParameterOf(int32_t subtitleLife) {
    TaloPublic::TTaloAnimatePar par;
    par.DecorationType = 35;
    par.Life = par.DefaultLife = (std::max(subtitleLife, 1) + 999) / 1000 * 1000;
    return par;
}

TaloAnimate::TTaloPoemData DataOf(const TSubtitlePreset& preset) {
    TaloAnimate::TTaloPoemData data;
    data.MoveMode = preset.MoveMode;
    data.State = preset.State;
    data.Speed = preset.Speed;
    data.PoemText = preset.Text;
    data.Style->Font->Size = preset.Points;
    return data;
}

} // namespace

bool MakeSubtitlePresets(const std::string& folder) {
    // As the subtitle dialog saves them: on a device of the output frame size, over the
    // background the settings give.
    TPresetDevice device;
    if (!device.Ready("subtitle presets")) return false;
    TkvDx8& dx8 = device.Dx8;
    if (!MakeFolder(folder)) return false;
    TTaloPropertyDemoer demoer(&dx8);
    bool ok = true;
    for (const TSubtitlePreset& preset : Presets) {
        TaloAnimate::TTaloPoem poem(&dx8, TaloPoemPreset::PreviewLife);
        const TaloAnimate::TTaloPoemData data = DataOf(preset);
        poem.AssignData(&data);
        poem.SetText(data.PoemText, true);
        // The strip shows the middle of the motion, as a running demo saved at that moment.
        const uint32_t middle = uint32_t(std::max(poem.Data.Life, 0)) / 2;
        const uint32_t firstTime =
            middle -
            std::min(middle, TaloPoemPreset::FrameStep * TTaloPropertyDemoer::PresetFrameCount / 2);
        ok &= WritePresetFile(folder + preset.Name + ".Ani", [&](const std::string& written) {
            return TaloPoemPreset::SavePoemPreset(demoer, poem, ParameterOf(poem.Data.Life),
                                                  written, firstTime);
        });
    }
    return ok;
}
