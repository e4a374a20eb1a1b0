/*
 * Transcodes a media file into AVI: the best video stream is decoded, converted to the chosen
 * compressor's format and size and encoded, and the file is written beside the output under a
 * temporary name that is renamed only when complete. Sound is either copied packet by packet when
 * AVI takes its codec or decoded again from the file and written as 16-bit stereo PCM at 44100 Hz,
 * kept level with the pictures encoded so far. After each picture the watch receives the position
 * and may pause or stop the run. The destructor removes the temporary file unless it was renamed.
 */
#include "AviTranscoder.h"

#include "AudioDecoder.h"
#include "CdxaInput.h"
#include "EncoderSettings.h"
#include "FFmpegError.h"
#include "FilterCatalogue.h"
#include "Log.h"
#include "Paths.h"
#include "PictureConversion.h"
#include "PlaybackWatch.h"
#include "VideoEncoding.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace TaloHelp {
namespace {

constexpr int kPcmRate = 44100;
constexpr int kPcmChannels = 2;

// What the log lines of this stage begin with.
constexpr const char* kLogStage = "AVI transcoding";

// The compressor the user chooses, with its settings shown once; uncompressed when none.
std::optional<TFilterEntry> ChooseVideoCompressor() {
    // The first lookup's entry has its settings asked for; failing it, the uncompressed entry is
    // used; with neither, Run fails.
    if (std::optional<TFoundFilter> chosen = FindFilter("Video Compressor", "")) {
        AskCompressorSettings(chosen->Entry);
        return chosen->Entry;
    }
    if (std::optional<TFoundFilter> plain = FindFilter("Video Compressor", kUncompressedVideo))
        return plain->Entry;
    return std::nullopt;
}

// Takes the average rate, else the base rate, skipping any with a zero part or above 120 per
// second. Example: avg 0/0 and r 30000/1001 give 30000/1001; neither usable gives 25/1.
TFrameRate RateOf(const AVStream* stream) {
    for (AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate})
        if (rate.num > 0 && rate.den > 0 && av_q2d(rate) <= 120) return {rate.num, rate.den};
    return {25, 1};
}

class TAviTranscoder {
public:
    // The watch starts with no length and is made again in Run once the source tells its duration.
    explicit TAviTranscoder(const TTranscodeArgs& args)
        : args_(args), watch_(args.Command, args.Window, args.Message, 0) {}
    ~TAviTranscoder();
    bool Run();

private:
    bool OpenSource();
    bool OpenOutput(const TFilterEntry& compressor);
    bool OpenSound();
    bool Transcode();
    bool TakeVideo(AVPacket* packet);
    bool TakePictures();
    bool EncodePicture(AVFrame* picture);
    // Into `picture_`, whose buffers are the encoder's.
    bool ConvertPicture(const AVFrame* decoded);
    bool CopySound(AVPacket* packet);
    bool WritePcmUpTo(int64_t samples, bool last);
    bool Drain(AVCodecContext* codec, AVStream* stream);
    bool Finish();

    TTranscodeArgs args_;
    std::string partial_; // the file being written, beside the output; "" once it is named
    TPlaybackWatch watch_;
    int64_t durationMs_ = 0;

    TMediaInput input_;
    int videoIndex_ = -1, soundIndex_ = -1;
    TCodecContext decoder_;
    TFormatOutput output_;
    TCodecContext encoder_;
    AVStream* videoStream_ = nullptr;
    AVStream* soundStream_ = nullptr;
    TFrameRate rate_;
    AVRational sampleAspect_{0, 1};
    SwsContext* scaler_ = nullptr;
    std::unique_ptr<TRgbPictureConverter> rgbConverter_; // for B G R pictures of the output's size
    TFrame picture_, decoded_;
    TPacket packet_;
    int64_t pictures_ = 0;
    bool stopped_ = false;

    // Sound that the AVI file does not take as it is: decoded and written as PCM.
    std::unique_ptr<TAudioDecoder> pcmSource_;
    TCodecContext pcm_;
    int64_t pcmSamples_ = 0;
};

TAviTranscoder::~TAviTranscoder() {
    sws_freeContext(scaler_);
    // The output is let go before its temporary file is removed.
    output_.reset();
    if (!partial_.empty()) std::remove(partial_.c_str());
}

bool TAviTranscoder::OpenSource() {
    input_ = OpenMediaInput(args_.Source);
    AVFormatContext* input = input_.Format.get();
    if (!input || avformat_find_stream_info(input, nullptr) < 0) return false;
    const AVCodec* codec = nullptr;
    videoIndex_ = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (videoIndex_ < 0 || !codec) return false;
    const AVStream* video = input->streams[videoIndex_];
    // A still picture attached to the file is not a video to transcode.
    if (video->disposition & AV_DISPOSITION_ATTACHED_PIC) return false;
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_ || avcodec_parameters_to_context(decoder_.get(), video->codecpar) < 0 ||
        avcodec_open2(decoder_.get(), codec, nullptr) < 0)
        return false;
    if (decoder_->width <= 0 || decoder_->height <= 0) return false;
    rate_ = RateOf(video);
    sampleAspect_ = av_guess_sample_aspect_ratio(input, input->streams[videoIndex_], nullptr);
    soundIndex_ = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // FFmpeg's duration is in microseconds; 0 when unknown, which Run reports as no length.
    durationMs_ = input->duration > 0 ? input->duration / 1000 : 0;
    return true;
}

bool TAviTranscoder::OpenOutput(const TFilterEntry& compressor) {
    partial_ = talo::CreateTemporaryBeside(args_.Output);
    if (partial_.empty()) {
        talo::LogLine("AVI transcoding: cannot create a file beside " + args_.Output);
        return false;
    }
    AVFormatContext* context = nullptr;
    if (avformat_alloc_output_context2(&context, nullptr, "avi", partial_.c_str()) < 0 || !context)
        return false;
    output_.reset(context);
    TVideoPlan plan;
    plan.Encoder = compressor.Encoder;
    plan.Tag = compressor.AviTag;
    plan.Width = decoder_->width;
    plan.Height = decoder_->height;
    plan.Rate = rate_;
    // The pictures keep the shape the source declares for them (a disc's are not square).
    plan.SampleAspect = sampleAspect_;
    ApplyVideoSettings(compressor, plan);
    // Adds the video stream to the output along with opening the encoder.
    TOpenedVideo opened = OpenVideoEncoder(plan, context);
    if (!opened.Codec) return false;
    encoder_ = std::move(opened.Codec);
    videoStream_ = opened.Stream;
    // The sound stream is added here because every stream must exist before the header is written.
    if (soundIndex_ >= 0 && !OpenSound()) return false;
    // Each step runs only when the one before succeeded, and the first failure is logged once.
    int code = avio_open(&context->pb, partial_.c_str(), AVIO_FLAG_WRITE);
    if (code >= 0) code = avformat_write_header(context, nullptr);
    if (code < 0) LogFFmpegError(kLogStage, "cannot start " + args_.Output, code);
    picture_.reset(av_frame_alloc());
    decoded_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    return code >= 0 && picture_ && decoded_ && packet_;
}

bool TAviTranscoder::OpenSound() {
    const AVCodecParameters* sound = input_.Format->streams[soundIndex_]->codecpar;
    soundStream_ = avformat_new_stream(output_.get(), nullptr);
    if (!soundStream_) return false;
    // A 1 means AVI takes the codec, so packets are copied; the tag is cleared so the muxer picks
    // AVI's own for the codec.
    if (avformat_query_codec(output_->oformat, sound->codec_id, FF_COMPLIANCE_NORMAL) == 1) {
        if (avcodec_parameters_copy(soundStream_->codecpar, sound) < 0) return false;
        soundStream_->codecpar->codec_tag = 0;
        soundStream_->time_base = input_.Format->streams[soundIndex_]->time_base;
        return true;
    }
    // Otherwise the sound is decoded on its own from the source file and re-encoded as 16-bit
    // stereo PCM.
    pcmSource_ = TAudioDecoder::Open(args_.Source);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (!pcmSource_ || !codec) return false;
    pcm_.reset(avcodec_alloc_context3(codec));
    if (!pcm_) return false;
    pcm_->sample_rate = kPcmRate;
    pcm_->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&pcm_->ch_layout, kPcmChannels);
    pcm_->time_base = {1, kPcmRate};
    if (avcodec_open2(pcm_.get(), codec, nullptr) < 0) return false;
    soundStream_->time_base = pcm_->time_base;
    return avcodec_parameters_from_context(soundStream_->codecpar, pcm_.get()) >= 0;
}

// Writes every packet the encoder has ready, with its times rescaled from the encoder's time base
// to the stream's; EAGAIN and EOF both mean nothing more for now.
bool TAviTranscoder::Drain(AVCodecContext* codec, AVStream* stream) {
    while (true) {
        const int code = avcodec_receive_packet(codec, packet_.get());
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
        if (code < 0) return false;
        av_packet_rescale_ts(packet_.get(), codec->time_base, stream->time_base);
        packet_->stream_index = stream->index;
        if (av_interleaved_write_frame(output_.get(), packet_.get()) < 0) return false;
    }
}

// Does nothing when sound is copied. Writes PCM until `pcmSamples_` reaches `samples`, or with
// `last` until the decoder has no more. Example: at sample 80000 and asked for 88200, it reads
// 4096 and then 4104 more samples.
bool TAviTranscoder::WritePcmUpTo(int64_t samples, bool last) {
    if (!pcm_) return true;
    constexpr int kBlock = 4096;
    std::vector<int16_t> block(size_t(kBlock) * kPcmChannels);
    while (pcmSamples_ < samples || last) {
        const int wanted = last ? kBlock : int(std::min<int64_t>(kBlock, samples - pcmSamples_));
        const int got = pcmSource_->Read(block.data(), wanted);
        // The source has no more sound: what was written stands, and the loop for `last` ends
        // here.
        if (got <= 0) return true;
        TFrame frame(av_frame_alloc());
        frame->nb_samples = got;
        frame->format = AV_SAMPLE_FMT_S16;
        av_channel_layout_copy(&frame->ch_layout, &pcm_->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
        std::copy_n(block.data(), size_t(got) * kPcmChannels,
                    reinterpret_cast<int16_t*>(frame->data[0]));
        frame->pts = pcmSamples_;
        pcmSamples_ += got;
        if (avcodec_send_frame(pcm_.get(), frame.get()) < 0 || !Drain(pcm_.get(), soundStream_))
            return false;
    }
    return true;
}

// Writes into `picture_`, whose buffers are already the encoder's format and size.
bool TAviTranscoder::ConvertPicture(const AVFrame* decoded) {
    // Uncompressed pictures are converted as the making run converts its frames.
    if (decoded->format == AV_PIX_FMT_BGR24 && decoded->width == encoder_->width &&
        decoded->height == encoder_->height) {
        if (!rgbConverter_)
            rgbConverter_ =
                TRgbPictureConverter::Create(encoder_->width, encoder_->height, encoder_->pix_fmt);
        if (!rgbConverter_) return false;
        rgbConverter_->Convert(decoded->data[0], decoded->linesize[0], picture_.get());
        return true;
    }
    // Any other picture goes through a scaler that is reused while sizes and formats stay the
    // same.
    scaler_ = sws_getCachedContext(
        scaler_, decoded->width, decoded->height, AVPixelFormat(decoded->format), encoder_->width,
        encoder_->height, encoder_->pix_fmt, PictureConversionFlags(encoder_->pix_fmt), nullptr,
        nullptr, nullptr);
    if (!scaler_) return false;
    sws_scale(scaler_, decoded->data, decoded->linesize, 0, decoded->height, picture_->data,
              picture_->linesize);
    return true;
}

bool TAviTranscoder::EncodePicture(AVFrame* decoded) {
    // The previous picture's buffers are dropped and fresh ones allocated before conversion writes
    // into them.
    av_frame_unref(picture_.get());
    picture_->format = encoder_->pix_fmt;
    picture_->width = encoder_->width;
    picture_->height = encoder_->height;
    if (av_frame_get_buffer(picture_.get(), 0) < 0 || !ConvertPicture(decoded)) return false;
    // The pts is the picture's index, counted from 0.
    picture_->pts = pictures_++;
    if (avcodec_send_frame(encoder_.get(), picture_.get()) < 0) return false;
    if (!Drain(encoder_.get(), videoStream_)) return false;
    // The sound that belongs under the pictures so far.
    return WritePcmUpTo(av_rescale(pictures_, int64_t{kPcmRate} * rate_.Den, rate_.Num), false);
}

// A null packet asks the decoder to give out what it still holds. A damaged packet is logged and
// skipped; the run goes on.
bool TAviTranscoder::TakeVideo(AVPacket* packet) {
    // A decoder that holds pictures takes no more until they are taken out.
    int sent;
    while ((sent = avcodec_send_packet(decoder_.get(), packet)) == AVERROR(EAGAIN))
        if (!TakePictures()) return false;
    if (sent < 0 && sent != AVERROR_EOF) talo::LogLine("AVI transcoding: a damaged picture");
    return TakePictures();
}

bool TAviTranscoder::TakePictures() {
    while (avcodec_receive_frame(decoder_.get(), decoded_.get()) == 0) {
        const bool encoded = EncodePicture(decoded_.get());
        av_frame_unref(decoded_.get());
        if (!encoded) return false;
        // Example at 30000/1001: 300 pictures give 300 × 1000 × 1001 / 30000 = 10010 ms.
        const int64_t positionMs = av_rescale(pictures_, int64_t{1000} * rate_.Den, rate_.Num);
        TWatchCommand command = watch_.Pass(positionMs);
        while (command == TWatchCommand::Pause) {
            watch_.Idle();
            command = watch_.Pass(positionMs);
        }
        if (command == TWatchCommand::Stop) {
            // Marks the failure as the user's stop, so Run logs nothing.
            stopped_ = true;
            return false;
        }
    }
    return true;
}

// Shifts the packet's times by the file's start, in the stream's time base, and drops packets that
// would then come before zero.
bool TAviTranscoder::CopySound(AVPacket* packet) {
    const AVStream* source = input_.Format->streams[soundIndex_];
    // The sound keeps its place against the pictures, which start at the file's start.
    const int64_t start =
        input_.Format->start_time != AV_NOPTS_VALUE
            ? av_rescale_q(input_.Format->start_time, AV_TIME_BASE_Q, source->time_base)
            : 0;
    if (packet->pts != AV_NOPTS_VALUE) packet->pts -= start;
    if (packet->dts != AV_NOPTS_VALUE) packet->dts -= start;
    if (packet->dts != AV_NOPTS_VALUE && packet->dts < 0) return true;
    av_packet_rescale_ts(packet, source->time_base, soundStream_->time_base);
    packet->stream_index = soundStream_->index;
    // The source's byte position means nothing in the output.
    packet->pos = -1;
    return av_interleaved_write_frame(output_.get(), packet) >= 0;
}

// Sound packets are ignored when `pcm_` is set, since that sound is read again through
// `pcmSource_`.
bool TAviTranscoder::Transcode() {
    TPacket packet(av_packet_alloc());
    if (!packet) return false;
    while (true) {
        const int read = av_read_frame(input_.Format.get(), packet.get());
        if (read == AVERROR_EOF) break;
        if (read < 0) return false;
        bool ok = true;
        if (packet->stream_index == videoIndex_)
            ok = TakeVideo(packet.get());
        else if (packet->stream_index == soundIndex_ && !pcm_)
            ok = CopySound(packet.get());
        av_packet_unref(packet.get());
        if (!ok) return false;
    }
    // The pictures the decoder still holds, then the encoder's.
    return TakeVideo(nullptr) && avcodec_send_frame(encoder_.get(), nullptr) >= 0 &&
           Drain(encoder_.get(), videoStream_) && WritePcmUpTo(0, true);
}

// Writes the trailer and closes the file before renaming it over the output; clearing `partial_`
// keeps the destructor from removing the finished file.
bool TAviTranscoder::Finish() {
    int code = av_write_trailer(output_.get());
    if (code >= 0) code = avio_closep(&output_->pb);
    if (code < 0) {
        LogFFmpegError(kLogStage, "cannot finish " + args_.Output, code);
        return false;
    }
    output_.reset();
    if (std::rename(partial_.c_str(), args_.Output.c_str()) != 0) {
        talo::LogLine("AVI transcoding: cannot name the file " + args_.Output);
        return false;
    }
    partial_.clear();
    talo::RemoveStaleTemporaries(args_.Output);
    return true;
}

bool TAviTranscoder::Run() {
    // Each later failure returns false, and the destructor removes whatever partial file was made.
    if (args_.Source.empty() || args_.Output.empty() || !OpenSource()) return false;
    if (durationMs_ <= 0) {
        watch_.NoLength();
        return false;
    }
    // The length is now known, so progress can be reported against it.
    watch_ = TPlaybackWatch(args_.Command, args_.Window, args_.Message, durationMs_);
    std::optional<TFilterEntry> compressor = ChooseVideoCompressor();
    if (!compressor || !OpenOutput(*compressor)) return false;
    if (!Transcode()) {
        if (!stopped_) talo::LogLine("AVI transcoding: " + args_.Source + " failed");
        return false;
    }
    if (!Finish()) return false;
    watch_.Finished();
    return true;
}

} // namespace

// The transcoder lives only for this call, so its temporary file is dealt with before this
// returns.
bool TranscodeToAvi(const TTranscodeArgs& args) {
    return TAviTranscoder(args).Run();
}

} // namespace TaloHelp
