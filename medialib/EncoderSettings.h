// The settings of the encoders, and their dialogs. Each compressor of the catalogue keeps its
// settings (video bit rate or fixed quantiser, key-frame interval, audio bit rate, where the
// encoder has them) for the life of the process, as an installed compressor keeps its own, and
// they shape every later AVI run and transcode. The MPEG encoders and multiplexer of an MPEG
// run show the stored encoder settings, edited for that run only.
#pragma once

#include "FilterCatalogue.h"
#include "MovieWriter.h"
#include "MpegKit.h"

#include <set>
#include <string>

namespace TaloHelp {

// The captions and field labels of the settings dialogs; scripted answers name the fields by
// their labels.
namespace SettingsText {
inline constexpr const char* kBitRateLabel = "视频码率（位/秒，0 为固定量化）";
inline constexpr const char* kQualityLabel = "量化系数（1 画质最好，31 文件最小）";
inline constexpr const char* kKeyFrameLabel = "关键帧间隔（帧）";
inline constexpr const char* kAudioBitRateLabel = "音频码率（位/秒）";
inline constexpr const char* kMpegVersionLabel = "MPEG 版本（1 或 2）";
inline constexpr const char* kKitBitRateLabel = "视频码率（位/秒）";
inline constexpr const char* kGopSizeLabel = "图像组长度（帧）";
inline constexpr const char* kIPDistanceLabel = "I、P 帧间距（帧）";
inline constexpr const char* kMinQLabel = "最小量化系数";
inline constexpr const char* kVbrLabel = "可变码率（0 关，1 开）";
inline constexpr const char* kPacketSizeLabel = "包大小（字节，0 为格式自定）";
inline constexpr const char* kMuxRateLabel = "复用码率（位/秒，0 为格式自定）";
inline constexpr const char* kMpegVideoCaption = "MPEG 视频编码器设置";
inline constexpr const char* kMpegAudioCaption = "MPEG 音频编码器设置";
inline constexpr const char* kMpegMuxCaption = "MPEG 复用器设置";
// The caption of a compressor's own settings: its name after a Chinese title.
std::string CompressorCaption(const std::string& friendlyName);
} // namespace SettingsText

struct TCompressorSettings {
    int64_t BitRate = 0; // video, bit/s; 0: the fixed quantiser
    int Quality = 0;     // fixed quantiser scale 1 to 31; 0: the encoder's own
    int KeyFrameInterval = 4;
    int64_t AudioBitRate = 0; // bit/s; 0: the encoder's own
};

// The settings `entry` has now: what was set in this process, else its defaults.
TCompressorSettings CompressorSettings(const TFilterEntry& entry);
void KeepCompressorSettings(const TFilterEntry& entry, const TCompressorSettings& settings);

// Shows the compressor's settings dialog and keeps what the user accepts. True when the dialog
// was shown (accepted or cancelled); headless or off the GUI thread the settings stand.
bool AskCompressorSettings(const TFilterEntry& entry);

// Asks each compressor at most once in one run.
class TRunSettingsAsker {
public:
    void Ask(const TFilterEntry& entry);

private:
    std::set<std::string> asked_;
};

// The compressors' settings applied to the plan of an AVI file.
void ApplyVideoSettings(const TFilterEntry& entry, TVideoPlan& plan);
void ApplyAudioSettings(const TFilterEntry& entry, TAudioPlan& plan);

// The plan of an MPEG run after its three pages (video encoder, audio encoder, multiplexer)
// have shown the stored settings (or what a missing one falls back to) and the multiplexer's;
// what the user accepts holds for this run only.
std::optional<TMoviePlan> PlanMpegMovieAsking(TKitValues values, const std::string& path, int width,
                                              int height, int rate);

} // namespace TaloHelp
