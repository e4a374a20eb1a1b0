// Media files through the library's readers: the length probe, the sound decoder (read to the
// end, a seek, read again) and the picture decoder (the first pictures, a seek).
#include "AudioDecoder.h"
#include "FuzzInput.h"
#include "MediaProbe.h"
#include "VideoDecoder.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <vector>

namespace {

// Enough to pass any change of format a short input can hold, little enough to stay fast.
constexpr int kMaxSoundBlocks = 64;
constexpr int kMaxPictures = 16;

void ReadSound(TaloHelp::TAudioDecoder& decoder) {
    std::vector<int16_t> block(4096 * TaloHelp::kAudioChannels);
    for (int i = 0; i < kMaxSoundBlocks && decoder.Read(block.data(), 4096) > 0; ++i) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    av_log_set_level(AV_LOG_QUIET);
    const std::string path = fuzzing::InputFile(data, size);
    TaloHelp::MediaLength(path);
    if (auto sound = TaloHelp::TAudioDecoder::Open(path)) {
        ReadSound(*sound);
        if (sound->Seek(sound->Duration() / 20000)) ReadSound(*sound);
    }
    if (auto video = TaloHelp::TVideoDecoder::Open(path)) {
        const TaloHelp::TPictureSize fitted = video->Size();
        std::vector<uint8_t> picture(size_t(fitted.Width) * fitted.Height * 3);
        int64_t ms = 0;
        for (int i = 0; i < kMaxPictures && video->SeekPicture(ms); ++i) {
            video->CopyPicture(picture.data());
            ms += std::max(video->PictureDurationMs(), 1);
        }
        video->SeekPicture(video->Duration() / 20000);
    }
    return 0;
}
