// Transition and decoration presets through the strip player and the timeline's drops: the
// first input byte picks the kind (".Exc", ".Ani", ".Fni" or the strip record a transition item
// stores), the rest is the file. A strip that loads is played a few frames into a target; a
// decoration preset is also dropped on the decoration track, and an ".Ani" read as the
// decoration dialog's replay reads it. What lands on the timeline is previewed a few frames.
#include "FuzzEditor.h"
#include "FuzzInput.h"
#include "FuzzPreview.h"
#include "TaloAniPreset.h"
#include "TaloExchanging.h"
#include "TaloProgramImage.h"

#include <vector>

namespace {

constexpr const char* kExtensions[] = {".Exc", ".Ani", ".Fni"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t kind = data[0] % 4;
    ++data, --size;
    talo::TBitmap target(64, 48);
    TTaloExchanging player(&target, {4, 4, 60, 44});
    bool loaded = false;
    if (kind < 3) {
        const std::string path = fuzzing::InputFile(data, size, kExtensions[kind]);
        loaded = player.LoadFromFile(path);
        if (kind == 1) {
            TaloAniPreset::TAnimatePreset preset;
            std::string error;
            TaloAniPreset::LoadAnimatePreset(path, preset, error);
        }
        if (kind > 0) {
            static fuzzing::TEditor editor;
            editor.Clean();
            TTaloProgramImage timeline{800, 200};
            timeline.AddDecoration(40, timeline.Tracks.Track3Top - 20, path + "\r\n");
            fuzzing::PreviewFrames(timeline);
        }
    } else {
        ZonFiles::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
        loaded = player.LoadFromStream(stream);
    }
    for (int i = 0; loaded && i < 3; ++i)
        player.ShowNextFrame();
    return 0;
}
