/*
 * Writes the sample tunes and clips of a program folder, each only when its file is missing.
 * SampleTune synthesises interleaved 16-bit stereo at SampleRate from a TSampleMelody.
 * WriteSampleWav stores those samples as PCM WAV, while WriteMp3 and WriteClip pass them to a
 * TaloHelp::TMovieWriter, which is used in the order Open, then its writes, then Finish. WriteClip
 * paints each video frame into a QImage with a TFramePainter and sends one frame's slice of the
 * tune after each picture.
 */
#include "SampleMedia.h"

#include "Bitmap.h"
#include "MovieWriter.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Both rates fix the clip layout: 44100 / 25 gives 1764 stereo frames of sound per video frame,
// and every writer here assumes this sample rate.
constexpr int SampleRate = 44100;
constexpr int FrameRate = 25;

// Passes ok through unchanged and prints the path to stderr only on failure, so callers can return
// or accumulate it in one expression.
bool Report(bool ok, const std::string& path) {
    if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return ok;
}

// The error_code overload keeps a failing check from throwing; an error reads as missing, so the
// file is then written.
bool Exists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::path(path), error);
}

// ---- Tunes: a melody of quarter notes over a soft fifth, 16-bit stereo at 44100 Hz ----

const TSampleMelody Pentatonic = {{261.6, 293.7, 329.6, 392.0, 440.0, 392.0, 329.6, 293.7}};
// Each melody is {notes in hertz, beats per second, root, fifth}, and fields left out keep the
// TSampleMelody defaults. Pentatonic therefore plays two beats a second over the default pad, and
// Spring changes only the tempo.
const TSampleMelody Spring = {{392.0, 440.0, 523.3, 440.0, 392.0, 329.6, 392.0, 293.7, 329.6, 392.0,
                               440.0, 392.0, 329.6, 293.7, 261.6, 261.6},
                              2.5};
// Evening sets its own tempo and also its own pad root and fifth.
const TSampleMelody Evening = {
    {220.0, 261.6, 293.7, 329.6, 293.7, 261.6, 220.0, 196.0}, 1.6, 110.0, 164.8};

} // namespace

// Each sample time t is split into a beat index and the fraction inBeat within it. For Spring at
// 2.5 beats a second, t = 1 s gives beats 2.5, note Notes[2] and inBeat 0.5. The modulo repeats
// the notes when the tune outlasts them.
std::vector<int16_t> SampleTune(const TSampleMelody& melody, double seconds) {
    const size_t frames = size_t(SampleRate * seconds);
    std::vector<int16_t> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / SampleRate;
        const double beats = t * melody.BeatsPerSecond;
        const size_t beat = size_t(beats);
        const double inBeat = beats - double(beat);
        // The note rises linearly over the first twentieth of its beat and then decays; at inBeat
        // 0.5 that is 1 × exp(-1.25) ≈ 0.29.
        const double envelope = std::min(1.0, inBeat * 20) * std::exp(-inBeat * 2.5);
        const double note = melody.Notes[beat % melody.Notes.size()];
        const double tone = std::sin(2 * M_PI * note * t) * envelope;
        const double pad =
            0.25 * (std::sin(2 * M_PI * melody.Root * t) + std::sin(2 * M_PI * melody.Fifth * t));
        // Fades in and out over half a second at each end: in a 10 s tune, t = 0.25 gives 0.5 and
        // t = 9.9 gives 0.2.
        const double fade = std::min(1.0, std::min(t, seconds - t) * 2);
        // The tone reaches at most 1 and the pad 0.5, so 9000 × 1.5 = 13500 stays inside int16.
        // The right channel takes 0.8 of the tone, and frames are interleaved left then right.
        samples[2 * i] = int16_t(9000 * (tone + pad) * fade);
        samples[2 * i + 1] = int16_t(9000 * (0.8 * tone + pad) * fade);
    }
    return samples;
}

namespace {

// Writes the low `bytes` bytes of value least significant first, as RIFF requires.
void PutLE(std::ofstream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.put(char((value >> (8 * i)) & 0xFF));
}

} // namespace

bool WriteSampleWav(const std::string& path, const std::vector<int16_t>& samples) {
    // Two bytes per int16 value; samples holds both channels, so this is the whole data chunk.
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: 4 bytes of WAVE, 24 of the fmt chunk and 8
    // of the data header, hence 36 plus the data.
    PutLE(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    PutLE(out, 16, 4);
    PutLE(out, 1, 2); // PCM
    // Two channels, then byte rate 44100 × 2 channels × 2 bytes, block align 4 and 16 bits a
    // sample.
    PutLE(out, 2, 2);
    PutLE(out, SampleRate, 4);
    PutLE(out, SampleRate * 4, 4);
    PutLE(out, 4, 2);
    PutLE(out, 16, 2);
    out.write("data", 4);
    PutLE(out, dataBytes, 4);
    // The uint16_t cast keeps the two's-complement bits of negative samples.
    for (const int16_t sample : samples)
        PutLE(out, uint16_t(sample), 2);
    // The stream's state records a failed open or any failed write, so one check at the end covers
    // them all.
    return Report(bool(out), path);
}

namespace {

bool WriteMp3(const std::string& path, const std::vector<int16_t>& samples) {
    TaloHelp::TMoviePlan plan;
    plan.Path = path;
    plan.Muxer = "mp3";
    plan.Audio = {"libmp3lame", 128000};
    TaloHelp::TOpenFailure failure;
    auto writer = TaloHelp::TMovieWriter::Open(plan, failure);
    // WriteSamples takes a count of stereo frames, which is half the int16 values. Finish runs
    // whenever the writer opened, even after a failed write, and its result joins ok. A null
    // writer skips both calls and fails.
    bool ok = writer && writer->WriteSamples(samples.data(), int(samples.size() / 2));
    ok = writer && writer->Finish() && ok;
    return Report(ok, path);
}

// ---- Clips: shapes moving over a gradient ----

using TFramePainter = void (*)(QPainter&, int w, int h, double t);

void BouncingBalls(QPainter& p, int w, int h, double t) {
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(30, 60, 140));
    sky.setColorAt(1, QColor(120, 190, 240));
    p.fillRect(QRect(0, 0, w, h), sky);
    const QColor colours[] = {QColor(250, 90, 70), QColor(250, 210, 60), QColor(90, 220, 120)};
    for (int i = 0; i < 3; ++i) {
        // The x centre swings between 40 and w − 40 about the middle. The fabs(sin) bounce keeps y
        // between h − 40 at the floor and 50 at the top.
        const double x = w / 2.0 + (w / 2.0 - 40) * std::sin(t * (0.9 + 0.35 * i) + i * 2.1);
        const double y = h - 40 - (h - 90) * std::fabs(std::sin(t * (1.6 + 0.4 * i) + i));
        p.setPen(Qt::NoPen);
        p.setBrush(colours[i]);
        p.drawEllipse(QPointF(x, y), 28, 28);
    }
}

void TurningSquares(QPainter& p, int w, int h, double t) {
    QLinearGradient ground(0, 0, w, h);
    ground.setColorAt(0, QColor(60, 20, 70));
    ground.setColorAt(1, QColor(200, 90, 60));
    p.fillRect(QRect(0, 0, w, h), ground);
    for (int i = 0; i < 4; ++i) {
        p.save();
        p.translate(w * (0.2 + 0.2 * i) + 30 * std::sin(t + i),
                    h / 2.0 + 70 * std::cos(t * 1.3 + i));
        // Odd squares turn backwards at 60 degrees a second; the hue moves 40 degrees a second,
        // wrapped by % 360.
        p.rotate(t * 60 * (i % 2 ? -1 : 1) + i * 20);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(QColor::fromHsv((i * 70 + int(t * 40)) % 360, 200, 240));
        p.drawRect(QRectF(-24, -24, 48, 48));
        p.restore();
    }
}

// plan comes by value, so the caller's muxer, encoder and audio settings are kept and only path,
// size and rate are filled in here.
bool WriteClip(const std::string& path, TaloHelp::TMoviePlan plan, TFramePainter paint,
               const TSampleMelody& melody, double seconds) {
    plan.Path = path;
    plan.Video.Width = 352;
    plan.Video.Height = 288;
    plan.Video.Rate = {FrameRate, 1};
    plan.Video.Quality = 5;
    TaloHelp::TOpenFailure failure;
    auto writer = TaloHelp::TMovieWriter::Open(plan, failure);
    if (!writer) return Report(false, path);
    const std::vector<int16_t> sound = SampleTune(melody, seconds);
    // There are 1764 sound frames per picture. Over 8 s, 200 pictures × 1764 = 352800 = 8 × 44100,
    // so the slices exactly cover the tune.
    const int perFrame = SampleRate / FrameRate;
    const int frames = int(seconds * FrameRate);
    QImage image(plan.Video.Width, plan.Video.Height, QImage::Format_RGB888);
    bool ok = true;
    // The ok test in the condition stops at the first failing write; Finish still runs below.
    for (int i = 0; ok && i < frames; ++i) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p, image.width(), image.height(), double(i) / FrameRate);
        // Ending the painter before FromImage makes sure the frame's drawing is complete in image.
        p.end();
        const talo::TBitmap picture = talo::TBitmap::FromImage(image);
        // Frame i's sound starts i × perFrame stereo frames in, which is twice that many int16
        // values.
        ok = writer->TakeFrame(picture.Bits()) && writer->EncodeFrame() &&
             writer->WriteSamples(sound.data() + size_t(i) * perFrame * 2, perFrame);
    }
    ok = writer->Finish() && ok;
    return Report(ok, path);
}

} // namespace

bool MakeSampleClips(const std::string& folder) {
    constexpr double Seconds = 8;
    bool ok = true;
    // Each clip is written only when missing. ok &= keeps any failure while the other clip is
    // still tried.
    if (const std::string mpg = folder + "/彩球.mpg"; !Exists(mpg)) {
        TaloHelp::TMoviePlan plan;
        plan.Muxer = "mpeg";
        plan.Video.Encoder = "mpeg1video";
        plan.Audio = {"mp2", 192000};
        ok &= WriteClip(mpg, plan, BouncingBalls, Pentatonic, Seconds);
    }
    if (const std::string avi = folder + "/方块.avi"; !Exists(avi)) {
        TaloHelp::TMoviePlan plan;
        plan.Muxer = "avi";
        plan.Video.Encoder = "mpeg4";
        plan.Video.Tag = "DX50";
        plan.Audio = {"libmp3lame", 128000};
        ok &= WriteClip(avi, plan, TurningSquares, Evening, Seconds);
    }
    return ok;
}

bool MakeSampleTunes(const std::string& folder) {
    bool ok = true;
    // The same skip-if-present rule applies: the WAV holds 10 s of Pentatonic, and each MP3 holds
    // 30 s.
    if (const std::string wav = folder + "/小调.Wav"; !Exists(wav))
        ok &= WriteSampleWav(wav, SampleTune(Pentatonic, 10));
    if (const std::string mp3 = folder + "/春晓.Mp3"; !Exists(mp3))
        ok &= WriteMp3(mp3, SampleTune(Spring, 30));
    if (const std::string mp3 = folder + "/晚风.Mp3"; !Exists(mp3))
        ok &= WriteMp3(mp3, SampleTune(Evening, 30));
    return ok;
}
