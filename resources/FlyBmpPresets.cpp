#include "FlyBmpPresets.h"

#include "FrameResources.h"
#include "PresetFiles.h"
#include "TaloAnimateFlyBmp.h"
#include "TaloFlyBmpPreset.h"
#include "TaloPropertyDemoer.h"
#include "TaloPublic.h"
#include "kvDx8.h"

#include <algorithm>
#include <memory>
#include <vector>

using TaloAnimate::FlyKeyFrame;

namespace {

struct TTransition {
    int16_t Family, Kind;
};

// One key frame of a table row: time, place, turn (radians) and size.
struct TKey {
    uint32_t Time;
    float X, Y, Z, Pitch, Yaw, Roll, Scale;
};

struct TFlyPreset {
    const char* Name;
    const char* Photo; // a sample photo of the program folder
    TTransition Come, Go;
    int32_t ComeTime, HoldTime, GoTime; // ms
    std::vector<TKey> Keys;             // the last one at come + hold + go
};

// A balloon that builds up from tiles far at the upper left, drifts across turning towards the
// viewer and flies off to the lower right turning away.
const TFlyPreset Presets[] = {
    {"气球飞过",
     "气球.jpg",
     {1, 0}, // tiles flying together
     {1, 3}, // turning away
     2000,
     6000,
     2000,
     {{0, -60, 30, 150, 0, -0.8f, 0.3f, 1.0f},
      {3000, -15, 8, 100, 0.1f, -0.2f, 0.05f, 1.1f},
      {7000, 15, -5, 90, -0.1f, 0.3f, -0.1f, 1.2f},
      {10000, 70, -25, 160, 0, 1.0f, -0.4f, 1.0f}}},
};

// A transition as a new transition item has it, of the row's family and kind.
TaloPublic::TTaloExchangeParameter TransitionOf(TTransition transition) {
    TaloPublic::TTaloExchangeParameter parameter;
    parameter.Family = transition.Family, parameter.Kind = transition.Kind;
    parameter.Columns = 20, parameter.Rows = 15, parameter.Spread = 15;
    parameter.Variant = 1, parameter.Pattern = 0;
    return parameter;
}

FlyKeyFrame KeyFrameOf(const TKey& key) {
    FlyKeyFrame frame;
    frame.PosX = key.X, frame.PosY = key.Y, frame.PosZ = key.Z;
    frame.Pitch = key.Pitch, frame.Yaw = key.Yaw, frame.Roll = key.Roll;
    frame.ScaleX = frame.ScaleY = key.Scale;
    frame.ScaleZ = 1;
    frame.KeyTime = key.Time;
    return frame;
}

// The flight of a row on the device, as the dialog would hold it after editing.
std::unique_ptr<TaloAnimate::TTaloFlyBmp> FlightOf(TkvDx8& dx8, const TFlyPreset& preset) {
    const int32_t duration = preset.ComeTime + preset.HoldTime + preset.GoTime;
    auto fly = std::make_unique<TaloAnimate::TTaloFlyBmp>(&dx8, uint32_t(duration));
    fly->SetFile(TaloPublic::PhotoDir + "/" + preset.Photo);
    const TaloPublic::TTaloExchangeParameter come = TransitionOf(preset.Come);
    const TaloPublic::TTaloExchangeParameter go = TransitionOf(preset.Go);
    fly->SetComeExchange(&come);
    fly->SetGoExchange(&go);
    fly->ComeEnabled = fly->GoEnabled = 1;
    fly->SetInTime(preset.ComeTime);
    fly->SetOutTime(preset.GoTime);
    fly->SetHoldTime(preset.HoldTime);
    fly->KeyFrames.clear();
    for (const TKey& key : preset.Keys)
        fly->KeyFrames.push_back(KeyFrameOf(key));
    fly->SortKeyFrames(0);
    return fly;
}

TaloPublic::TTaloAnimatePar RecordOf(const TaloAnimate::TTaloFlyBmp& fly) {
    TaloPublic::TTaloAnimatePar par;
    par.DecorationType = 36;
    par.Life = int32_t(fly.Duration);
    par.Count = par.DefaultCount = 1;
    par.DefaultLife = std::min(par.Life, TaloPublic::MaxDefaultLife);
    return par;
}

} // namespace

bool MakeFlyBmpPresets(const std::string& folder) {
    // Drawn as the dialog saves them: on a device of the output frame size, over the background
    // the settings give.
    TPresetDevice device;
    if (!device.Ready("flying-picture presets")) return false;
    TkvDx8& dx8 = device.Dx8;
    if (!MakeFolder(folder)) return false;
    TTaloPropertyDemoer demoer(&dx8);
    bool ok = true;
    uint32_t seed = 36;
    for (const TFlyPreset& preset : Presets) {
        TaloPublic::FillRandomTable(seed++);
        const auto fly = FlightOf(dx8, preset);
        const std::string path = folder + preset.Name + ".Fni";
        ok &= WritePresetFile(path, [&](const std::string& written) {
            return TaloFlyBmpPreset::SaveFlyBmpPreset(demoer, *fly, RecordOf(*fly), written, path);
        });
    }
    return ok;
}
