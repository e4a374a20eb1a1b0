/*
 * Keeps each compressor's settings in one process-wide map keyed by its upper-cased friendly name
 * and guarded by a mutex; a compressor with nothing stored falls back to its row in a fixed table
 * of encoder defaults. A row's flags decide which fields FormOf puts on the dialog. SettingsOfForm
 * then matches the edited fields back by label onto a copy of the earlier settings, so anything
 * not shown keeps its value. The MPEG pages edit TKitValues through tables of member pointers
 * instead. The plan is then rebuilt from the edited values, and the multiplexer's fields are laid
 * over it only when that page is accepted.
 */
#include "EncoderSettings.h"

#include "HelpUi.h"
#include "Paths.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string_view>

namespace TaloHelp {
namespace {

using namespace SettingsText;

// What an encoder lets the user set, and where it starts.
struct TEncoderKnobs {
    // Compared exactly, letter case included, with TFilterEntry::Encoder in KnobsOf.
    const char* Encoder;
    bool Rate;      // bit rate or fixed quantiser
    bool KeyFrames; // pictures between key frames
    bool AudioRate;
    TCompressorSettings Defaults;
};

// Defaults are in TCompressorSettings order: bit rate, quantiser, key-frame interval, audio bit
// rate. For example, "mjpeg" starts at fixed quantiser 3 with every picture a key frame. An
// encoder not listed here, such as "huffyuv", gets TCompressorSettings{} and a dialog without
// fields.
constexpr TEncoderKnobs kKnobs[] = {
    {"mpeg4", true, true, false, {0, 4, 4, 0}},
    {"libxvid", true, true, false, {0, 4, 4, 0}},
    {"mjpeg", true, false, false, {0, 3, 1, 0}},
    {"msvideo1", false, true, false, {0, 0, 4, 0}},
    {"cinepak", false, true, false, {0, 0, 4, 0}},
    {"ffv1", false, true, false, {0, 0, 4, 0}},
    {"mp2", false, false, true, {0, 0, 4, 224000}},
    {"libmp3lame", false, false, true, {0, 0, 4, 128000}},
};

// A linear scan; null means the encoder has nothing to set.
const TEncoderKnobs* KnobsOf(const TFilterEntry& entry) {
    for (const TEncoderKnobs& knobs : kKnobs)
        if (entry.Encoder == knobs.Encoder) return &knobs;
    return nullptr;
}

struct TStore {
    std::mutex Mutex;
    // Upper-casing makes names that differ only in letter case share one entry, as FindFilter
    // matches them.
    std::map<std::string, TCompressorSettings> ByName; // upper-cased friendly names
};
// A function-local static, built on first use; its initialisation is thread-safe.
TStore& Store() {
    static TStore store;
    return store;
}

TSettingsForm FormOf(const TFilterEntry& entry, const TEncoderKnobs& knobs,
                     const TCompressorSettings& settings) {
    TSettingsForm form{CompressorCaption(entry.FriendlyName), {}};
    if (knobs.Rate) {
        form.Fields.push_back({kBitRateLabel, settings.BitRate, 0, 50000000});
        // A stored 0 (the encoder's own quantiser) shows as 4 inside the 1 to 31 range, so
        // accepting the form stores 4.
        form.Fields.push_back({kQualityLabel, settings.Quality > 0 ? settings.Quality : 4, 1, 31});
    }
    if (knobs.KeyFrames)
        form.Fields.push_back({kKeyFrameLabel, settings.KeyFrameInterval, 1, 1000});
    if (knobs.AudioRate)
        form.Fields.push_back({kAudioBitRateLabel, settings.AudioBitRate, 32000, 384000});
    return form;
}

// Labels are compared by content through string_view, not by pointer. Settings come by value, so
// fields missing from the form keep their earlier values.
TCompressorSettings SettingsOfForm(const TSettingsForm& form, TCompressorSettings settings) {
    for (const TSettingField& field : form.Fields) {
        const std::string_view label = field.Label;
        if (label == kBitRateLabel) settings.BitRate = field.Value;
        if (label == kQualityLabel) settings.Quality = int(field.Value);
        if (label == kKeyFrameLabel) settings.KeyFrameInterval = int(field.Value);
        if (label == kAudioBitRateLabel) settings.AudioBitRate = field.Value;
    }
    return settings;
}

// ---- The pages of an MPEG run ----
struct TKitField {
    const char* Label;
    // Member pointer into TKitValues; an unset optional shows as 0.
    std::optional<uint32_t> TKitValues::*Value;
    int64_t Min, Max;
};
constexpr TKitField kVideoPage[] = {
    {kMpegVersionLabel, &TKitValues::Mpeg, 1, 2},
    {kKitBitRateLabel, &TKitValues::BitRate, 100000, 15000000},
    {kGopSizeLabel, &TKitValues::GopSize, 1, 100},
    {kIPDistanceLabel, &TKitValues::IPDistance, 1, 3},
    {kMinQLabel, &TKitValues::MinQ, 0, 31},
    {kVbrLabel, &TKitValues::Vbr, 0, 1},
};
constexpr TKitField kAudioPage[] = {
    {kAudioBitRateLabel, &TKitValues::AudioBitRate, 32000, 384000},
};

template <size_t N>
void AskKitPage(const char* caption, const TKitField (&fields)[N], TKitValues& values) {
    TSettingsForm form{caption, {}};
    for (const TKitField& field : fields)
        form.Fields.push_back(
            {field.Label, int64_t((values.*field.Value).value_or(0)), field.Min, field.Max});
    // Any answer but Accepted leaves `values` untouched.
    if (HelpUi().EditSettings(form) != TFormAnswer::Accepted) return;
    for (size_t i = 0; i < N; ++i)
        values.*fields[i].Value = uint32_t(form.Fields[i].Value);
}

} // namespace

std::string SettingsText::CompressorCaption(const std::string& friendlyName) {
    return "压缩器设置：" + friendlyName;
}

TCompressorSettings CompressorSettings(const TFilterEntry& entry) {
    TStore& store = Store();
    std::lock_guard lock(store.Mutex);
    auto kept = store.ByName.find(talo::AsciiUpper(entry.FriendlyName));
    // The lock covers only the lookup, and a copy is returned.
    if (kept != store.ByName.end()) return kept->second;
    const TEncoderKnobs* knobs = KnobsOf(entry);
    // With neither a stored entry nor a table row: interval 4, everything else 0.
    return knobs ? knobs->Defaults : TCompressorSettings{};
}

void KeepCompressorSettings(const TFilterEntry& entry, const TCompressorSettings& settings) {
    TStore& store = Store();
    std::lock_guard lock(store.Mutex);
    // Inserts or overwrites; the last keep wins.
    store.ByName[talo::AsciiUpper(entry.FriendlyName)] = settings;
}

bool AskCompressorSettings(const TFilterEntry& entry) {
    const TEncoderKnobs* knobs = KnobsOf(entry);
    // All flags are off, so an encoder without a row still gets a dialog that shows only its
    // caption.
    static constexpr TEncoderKnobs kNothingToSet{"", false, false, false, {}};
    // The base that SettingsOfForm overwrites is read before the dialog; a keep from elsewhere in
    // the meantime is replaced on acceptance.
    const TCompressorSettings settings = CompressorSettings(entry);
    TSettingsForm form = FormOf(entry, knobs ? *knobs : kNothingToSet, settings);
    const TFormAnswer answer = HelpUi().EditSettings(form);
    if (answer == TFormAnswer::Accepted)
        KeepCompressorSettings(entry, SettingsOfForm(form, settings));
    // A cancelled dialog also counts as shown.
    return answer != TFormAnswer::NotShown;
}

void TRunSettingsAsker::Ask(const TFilterEntry& entry) {
    // insert reports false for a name already asked in any letter case. The name is recorded
    // before the dialog, so a cancelled one is not shown again in this run.
    if (asked_.insert(talo::AsciiUpper(entry.FriendlyName)).second) AskCompressorSettings(entry);
}

void ApplyVideoSettings(const TFilterEntry& entry, TVideoPlan& plan) {
    const TCompressorSettings settings = CompressorSettings(entry);
    // A stored interval of 0 or below gives a group of 1 picture.
    plan.GopSize = std::max(1, settings.KeyFrameInterval);
    // Key frames exactly that often, never more at scene changes.
    plan.FixedGop = true;
    plan.BitRate = settings.BitRate;
    // A positive bit rate wins and the quantiser passed is 0; with BitRate 0 and Quality 4 the
    // plan gets fixed quantiser 4.
    plan.Quality = settings.BitRate > 0 ? 0 : settings.Quality;
}

void ApplyAudioSettings(const TFilterEntry& entry, TAudioPlan& plan) {
    plan.BitRate = CompressorSettings(entry).AudioBitRate;
}

std::optional<TMoviePlan> PlanMpegMovieAsking(TKitValues values, const std::string& path, int width,
                                              int height, int rate) {
    std::optional<TMoviePlan> plan = PlanMpegMovie(values, path, width, height, rate);
    // A request that cannot be planned returns before any page is shown.
    if (!plan) return plan;
    values = FilledKitValues(values, width, height);
    AskKitPage(kMpegVideoCaption, kVideoPage, values);
    AskKitPage(kMpegAudioCaption, kAudioPage, values);
    TSettingsForm mux{kMpegMuxCaption,
                      {{kPacketSizeLabel, plan->PacketSize, 0, 65536},
                       {kMuxRateLabel, plan->MuxRate, 0, 100000000}}};
    const bool muxEdited = HelpUi().EditSettings(mux) == TFormAnswer::Accepted;
    // Rebuilt so the accepted encoder pages take effect. If this second plan fails, the result is
    // empty even though pages were accepted.
    plan = PlanMpegMovie(values, path, width, height, rate);
    if (plan && muxEdited) {
        // Positions follow the order the mux form was built in: packet size, then mux rate.
        plan->PacketSize = int(mux.Fields[0].Value);
        plan->MuxRate = int(mux.Fields[1].Value);
    }
    return plan;
}

} // namespace TaloHelp
