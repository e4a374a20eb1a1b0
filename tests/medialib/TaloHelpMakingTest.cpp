// Making movies end to end through the built "TaloHelp.bbb": a producer that follows the
// editor's hand-off feeds synthetic numbered frames, and the movie is read back and decoded.
#include "CompressorSides.h"
#include "HelpLibraryTest.h"
#include "HelpUi.h"
#include "MakingClock.h"
#include "MakingFixtures.h"
#include "MediaFixtures.h"
#include "MpegFormats.h"
#include "Registry.h"
#include "TaloHelp.h"
#include "ToneFixtures.h"
#include "VideoDecoder.h"

#include <QProcess>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

extern "C" {
#include <libavutil/log.h>
}

namespace {

using fixtures::TMakingMemory;
using fixtures::TMovieProbe;

// The editor's stop limit when no item is left: the end of the range plus 20 s.
constexpr int64_t kOpenStopLimit = int64_t{60} * 10000000;

class MakingFile : public THelpLibraryTest {
protected:
    MakingFile() : THelpLibraryTest("making") {}

    // The encoder settings as the editor stores them before a run.
    void StoreKit(uint32_t gopSize, uint32_t minQ, uint32_t vbr = 0) {
        talo::TRegistry store(talo::HKEY_CLASSES_ROOT);
        ASSERT_TRUE(store.OpenKey(TaloHelp::kVideoEncoderKey, true));
        store.WriteInteger("GOPSize", gopSize);
        store.WriteInteger("MinQ", minQ);
        store.WriteInteger("IPDistance", 3);
        store.WriteInteger("VBR", vbr);
        ASSERT_TRUE(store.CloseKey());
    }

    bool Begin(TMakingMemory& m, const std::string& path, int32_t kind, int w, int h, int rate,
               const char* video = "", const char* audio = "") {
        return begin((path + ".Mpa").c_str(), path.c_str(), video, audio, 0, 0, 0, &m.Produced,
                     &m.Consumed, &m.FramePointer, &m.AudioPosition, &m.StopLimit, 0, 0, kind, w, h,
                     rate) != 0;
    }

    // A whole run of `frames` frames painted by `paint`, as the editor makes it.
    void MakePainted(const std::string& path, int32_t kind, int w, int h, int rate, int frames,
                     const fixtures::TFramePainter& paint, const char* video = "",
                     const char* audio = "") {
        TMakingMemory memory(w, h, kOpenStopLimit);
        EXPECT_TRUE(Begin(memory, path, kind, w, h, rate, video, audio));
        EXPECT_TRUE(fixtures::ProducePainted(memory, 0, frames, paint));
        EXPECT_TRUE(fixtures::WaitUntilTaken(memory));
        fixtures::MarkEnd(memory);
        EXPECT_EQ(end(), 1) << "the movie was written completely";
    }

    // The same with the numbered frames; the movie read back.
    TMovieProbe Make(const std::string& name, int32_t kind, int w, int h, int rate, int frames,
                     const char* video = "", const char* audio = "") {
        const std::string path = folder + "/" + name;
        MakePainted(
            path, kind, w, h, rate, frames,
            [&](uint8_t* rows, int index) { fixtures::PaintFrame(rows, w, h, index); }, video,
            audio);
        return fixtures::ProbeMovie(path);
    }

    // Every picture decodes to its own number and looks like the frame that was handed over.
    void ExpectPictures(const TMovieProbe& probe, int frames, const std::string& name,
                        double tolerance = 10) {
        ASSERT_EQ(int(probe.Pictures.size()), frames);
        for (int k = 0; k < frames; ++k) {
            const QImage& picture = probe.Pictures[k];
            EXPECT_EQ(fixtures::ReadFrameIndex(picture), k) << "picture " << k;
            const QImage expected = fixtures::FrameImage(picture.width(), picture.height(), k);
            const double difference = fixtures::MeanDifference(picture, expected);
            EXPECT_LT(difference, tolerance) << "picture " << k;
            fixtures::SavePictureOnFailure(picture, name + "-" + std::to_string(k));
            if (HasFailure()) return;
        }
    }
};

// The names a list of FindFilters holds, each followed by a grave accent.
std::vector<std::string> ListedNames(const char* list) {
    std::vector<std::string> names;
    std::string name;
    for (const char* c = list; *c; ++c) {
        if (*c != '`') {
            name += *c;
            continue;
        }
        names.push_back(name);
        name.clear();
    }
    return names;
}

// Catches what FFmpeg logs while it is in force; FFmpeg's log is one for the whole process.
class TLogCapture {
public:
    TLogCapture() {
        std::lock_guard lock(Mutex());
        Text().clear();
        av_log_set_callback(&TLogCapture::Take);
    }
    ~TLogCapture() { av_log_set_callback(av_log_default_callback); }
    std::string Caught() const {
        std::lock_guard lock(Mutex());
        return Text();
    }

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::string& Text() {
        static std::string text;
        return text;
    }
    static void Take(void* owner, int level, const char* format, va_list arguments) {
        if (level > AV_LOG_INFO) return;
        std::string line(1024, '\0');
        int prefix = 1;
        av_log_format_line2(owner, level, format, arguments, line.data(), int(line.size()),
                            &prefix);
        line.resize(std::strlen(line.c_str()));
        std::lock_guard lock(Mutex());
        Text() += line;
    }
};

// What the headers of an MPEG video stream announce to a player's decoder.
struct TVideoHeaders {
    int64_t BitRate = 0;        // of the first sequence header, bit/s
    int64_t BufferBits = 0;     // its video buffer verifier size
    std::vector<int> VbvDelays; // of each picture header, in 90 kHz ticks
};

TVideoHeaders ReadVideoHeaders(const std::string& stream) {
    TVideoHeaders headers;
    const auto byte = [&](size_t i) { return uint32_t(uint8_t(stream[i])); };
    for (size_t i = 0; i + 8 <= stream.size(); ++i) {
        if (byte(i) != 0 || byte(i + 1) != 0 || byte(i + 2) != 1) continue;
        const uint32_t code = byte(i + 3);
        // From the byte after the start code: 32 bits, big-endian.
        const uint32_t bits =
            byte(i + 4) << 24 | byte(i + 5) << 16 | byte(i + 6) << 8 | byte(i + 7);
        if (code == 0x00) {
            // temporal reference (10), coding type (3), vbv_delay (16)
            headers.VbvDelays.push_back(int((bits >> 3) & 0xFFFF));
        } else if (code == 0xB3 && headers.BitRate == 0 && i + 12 <= stream.size()) {
            // size (24), aspect (4), rate code (4); then bit rate (18, 400 bit/s), marker (1),
            // buffer size (10, 16 kbit)
            const uint32_t next =
                byte(i + 8) << 24 | byte(i + 9) << 16 | byte(i + 10) << 8 | byte(i + 11);
            headers.BitRate = int64_t(next >> 14) * 400;
            headers.BufferBits = int64_t((next >> 3) & 0x3FF) * 16384;
        }
    }
    return headers;
}

} // namespace

TEST_F(MakingFile, MpegBySize) {
    const struct {
        const char* name;
        int width, height, rate, frames;
        uint32_t storedGop; // 0: nothing stored, the defaults hold
        const char* codec;
        int rateNum, rateDen, gop, packet, sampleRate;
    } cases[] = {
        {"vcd.mpg", 352, 288, 25, 28, 0, "mpeg1video", 25, 1, 13, 2324, 44100},
        {"ntsc.mpg", 352, 240, 29, 34, 16, "mpeg1video", 30000, 1001, 16, 2324, 44100},
        // A group of 25 pictures is too long for a disc.
        {"svcd.mpg", 480, 576, 25, 16, 25, "mpeg2video", 25, 1, 13, 2324, 44100},
        // DVD-Video allows MPEG sound only at 48 kHz.
        {"dvd.mpg", 720, 576, 25, 15, 0, "mpeg2video", 25, 1, 13, 2048, 48000},
        {"other.mpeg", 320, 240, 25, 12, 7, "mpeg1video", 25, 1, 7, 0, 44100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder + "/registry.json");
        if (c.storedGop) StoreKit(c.storedGop, 6);
        const TMovieProbe probe = Make(c.name, 13, c.width, c.height, c.rate, c.frames);
        ASSERT_EQ(probe.Error, "");
        EXPECT_EQ(probe.VideoCodec, c.codec);
        EXPECT_EQ(probe.Width, c.width);
        EXPECT_EQ(probe.Height, c.height);
        EXPECT_EQ(probe.RateNum * c.rateDen, c.rateNum * probe.RateDen)
            << probe.RateNum << "/" << probe.RateDen;
        EXPECT_EQ(probe.AudioCodec, "mp2");
        EXPECT_EQ(probe.SampleRate, c.sampleRate);
        EXPECT_EQ(probe.Channels, 2);
        EXPECT_EQ(probe.AudioBitRate, 224000);
        if (c.packet) {
            EXPECT_EQ(probe.FileSize % c.packet, 0) << "whole packets";
        }
        ExpectPictures(probe, c.frames, c.name);
        ASSERT_GE(probe.KeyFrames.size(), 2u);
        EXPECT_EQ(probe.KeyFrames[0], 0);
        EXPECT_EQ(probe.KeyFrames[1], c.gop);
        EXPECT_TRUE(probe.HasBFrames);
        // Pictures and sound end together, where the last frame ends.
        const double length = double(c.frames) * c.rateDen / c.rateNum;
        EXPECT_NEAR(probe.VideoSeconds, length, 0.002);
        EXPECT_NEAR(probe.AudioSeconds, length, 0.03);
    }
}

// A movie of 30 frames a second at an NTSC disc size runs at 30000/1001, the NTSC rate that is
// the only one near 30 its discs take, stamped as one of 29 is; MPEG movies of other sizes, and
// AVI movies, keep exactly 30.
TEST_F(MakingFile, NtscDiscSizesAtThirtyRunAtTheNtscRate) {
    const struct {
        const char* name;
        int32_t kind;
        int width, height;
        int rateNum, rateDen;
    } cases[] = {
        {"ntsc-vcd.mpg", 13, 352, 240, 30000, 1001}, {"ntsc-svcd.mpg", 13, 480, 480, 30000, 1001},
        {"ntsc-dvd.mpg", 13, 720, 480, 30000, 1001}, {"pc.mpg", 13, 640, 480, 30, 1},
        {"ntsc-dvd.avi", 11, 720, 480, 30, 1},
    };
    constexpr int kFrames = 16;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TMovieProbe probe = c.kind == 13 ? Make(c.name, 13, c.width, c.height, 30, kFrames)
                                               : Make(c.name, 11, c.width, c.height, 30, kFrames,
                                                      "DivX Codec 4.0", "PCM");
        ASSERT_EQ(probe.Error, "");
        EXPECT_EQ(int64_t{probe.RateNum} * c.rateDen, int64_t{c.rateNum} * probe.RateDen)
            << probe.RateNum << "/" << probe.RateDen;
        ExpectPictures(probe, kFrames, c.name);
        // Pictures and sound end together where the last frame ends at that rate.
        const double length = double(kFrames) * c.rateDen / c.rateNum;
        EXPECT_NEAR(probe.VideoSeconds, length, 0.002);
        EXPECT_NEAR(probe.AudioSeconds, length, 0.03);
    }
}

// DVD authoring takes a DVD-size movie as it is made, PAL and NTSC, without a warning.
// Both movies are made before dvdauthor first starts: Qt starts it as a vfork-style clone,
// after which ThreadSanitizer misreads the locks of this thread, so no making may follow it.
TEST_F(MakingFile, DvdSizeMoviesPassDvdAuthoring) {
    const struct {
        const char* name;
        int width, height, rate, frames;
        const char* videoFormat;
    } cases[] = {
        {"pal.mpg", 720, 576, 25, 52, "pal"},
        {"ntsc.mpg", 720, 480, 29, 52, "ntsc"},
        // The NTSC presets store 30: the movie runs at the NTSC rate all the same.
        {"ntsc30.mpg", 720, 480, 30, 52, "ntsc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TMovieProbe probe = Make(c.name, 13, c.width, c.height, c.rate, c.frames);
        ASSERT_EQ(probe.Error, "");
        EXPECT_EQ(probe.VideoCodec, "mpeg2video");
        if (std::string(c.videoFormat) == "ntsc") {
            EXPECT_EQ(probe.RateNum * 1001, 30000 * probe.RateDen)
                << probe.RateNum << "/" << probe.RateDen;
        }
        EXPECT_EQ(probe.SampleRate, 48000);
        EXPECT_EQ(probe.AudioCodec, "mp2");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess author;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VIDEO_FORMAT", c.videoFormat);
        author.setProcessEnvironment(environment);
        author.setProcessChannelMode(QProcess::MergedChannels);
        const std::string disc = folder + "/disc-" + c.name;
        author.start("dvdauthor", {"-o", QString::fromStdString(disc), "-t",
                                   QString::fromStdString(folder + "/" + c.name)});
        ASSERT_TRUE(author.waitForStarted())
            << "dvdauthor is missing: scripts/install-deps.sh installs it";
        ASSERT_TRUE(author.waitForFinished(60000));
        const QString output = QString::fromUtf8(author.readAll());
        EXPECT_EQ(author.exitCode(), 0) << output.toStdString();
        for (const QString& line : output.split('\n'))
            EXPECT_FALSE(line.startsWith("WARN") || line.startsWith("ERR")) << line.toStdString();
    }
}

TEST_F(MakingFile, AviThroughNamedCompressors) {
    const TMovieProbe probe = Make("named.avi", 11, 352, 288, 25, 10, "divx codec 4.0", "PCM");
    ASSERT_EQ(probe.Error, "");
    EXPECT_EQ(probe.VideoCodec, "mpeg4");
    EXPECT_EQ(probe.VideoTag, uint32_t('D' | 'X' << 8 | '5' << 16 | '0' << 24));
    EXPECT_EQ(probe.AudioCodec, "pcm_s16le");
    EXPECT_EQ(probe.SampleRate, 44100);
    EXPECT_EQ(probe.Channels, 2);
    EXPECT_EQ(probe.RateNum, 25 * probe.RateDen);
    ExpectPictures(probe, 10, "named.avi");
    EXPECT_EQ(probe.KeyFrames, (std::vector<int>{0, 4, 8}));
    EXPECT_NEAR(probe.AudioSeconds, 0.4, 0.001);
    EXPECT_TRUE(ui.ChoiceLists().empty());
}

TEST_F(MakingFile, AviAsksForCompressorsWithoutNames) {
    ui.Answer("MPEG Layer-2");
    ui.Answer("Motion JPEG");
    const TMovieProbe probe = Make("chosen.avi", 11, 320, 240, 29, 6);
    ASSERT_EQ(probe.Error, "");
    // The sound's compressor is asked for first.
    const auto lists = ui.ChoiceLists();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_NE(lists[0].find("PCM`"), std::string::npos);
    EXPECT_NE(lists[1].find("Motion JPEG`"), std::string::npos);
    EXPECT_EQ(probe.VideoCodec, "mjpeg");
    EXPECT_EQ(probe.AudioCodec, "mp2");
    EXPECT_EQ(probe.RateNum * 1001, 30000 * probe.RateDen);
    ExpectPictures(probe, 6, "chosen.avi");
}

// An AVI declares its pixels' shape, in its own aspect header and in the video stream where that
// carries one, so that it shows at 4:3 as the MPEG movies do at every size: the editor lays every
// frame out for a 4:3 screen.
TEST_F(MakingFile, AviShowsAtFourToThreeAtEverySize) {
    const struct {
        const char* name;
        int width, height;
        const char* video;
        int displayNum, displayDen;
    } cases[] = {
        {"pal-dvd.avi", 720, 576, "DivX Codec 4.0", 4, 3},
        {"pal-svcd.avi", 480, 576, "DivX Codec 4.0", 4, 3},
        {"pal-vcd.avi", 352, 288, "Full Frames (Uncompressed)", 4, 3},
        {"ntsc-dvd.avi", 720, 480, "Motion JPEG", 4, 3},
        {"ntsc-svcd.avi", 480, 480, "DivX Codec 4.0", 4, 3},
        {"ntsc-vcd.avi", 352, 240, "Huffyuv", 4, 3},
        {"pc.avi", 640, 360, "DivX Codec 4.0", 4, 3},
        {"pc-mjpeg.avi", 640, 360, "Motion JPEG", 4, 3},
        {"pc-raw.avi", 640, 360, "Full Frames (Uncompressed)", 4, 3},
        {"square.avi", 500, 500, "Huffyuv", 4, 3},
        {"small.avi", 320, 240, "Full Frames (Uncompressed)", 4, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TMovieProbe probe = Make(c.name, 11, c.width, c.height, 25, 2, c.video, "PCM");
        ASSERT_EQ(probe.Error, "");
        ASSERT_EQ(probe.Pictures.size(), 2u);
        // Square pixels are declared as such or not at all.
        const auto shape = [&](int num, int den) {
            return num > 0 ? AVRational{num, den} : AVRational{1, 1};
        };
        for (const AVRational sar :
             {shape(probe.HeaderSarNum, probe.HeaderSarDen), shape(probe.SarNum, probe.SarDen)}) {
            EXPECT_EQ(int64_t{c.width} * sar.num * c.displayDen,
                      int64_t{c.height} * sar.den * c.displayNum)
                << "pixels " << sar.num << ":" << sar.den;
        }
    }
}

// Full white and black keep video range to the step, and every colour decodes back within one
// step, in each format whose pictures are stored as YUV. Motion JPEG stores full range, as
// JPEG pictures do: white is Y 255 there.
TEST_F(MakingFile, WhiteBlackAndColoursKeepTheirValues) {
    // Half a step, and the fixed-point conversion's own error.
    constexpr double kRounding = 0.51;
    const struct {
        const char* name;
        int32_t kind;
        int width, height;
        const char* video;
    } cases[] = {
        {"mpeg1.mpg", 13, 352, 288, ""},
        {"mpeg2.mpg", 13, 720, 576, ""},
        {"divx.avi", 11, 352, 288, "DivX Codec 4.0"},
        {"xvid.avi", 11, 352, 288, "Xvid MPEG-4 Codec"},
        {"mjpeg.avi", 11, 352, 288, "Motion JPEG"},
        {"huffyuv.avi", 11, 352, 288, "Huffyuv"},
        {"ffv1.avi", 11, 352, 288, "FFV1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = c.width, h = c.height;
        const std::string path = folder + "/" + c.name;
        MakePainted(
            path, c.kind, w, h, 25, 3,
            [&](uint8_t* rows, int) { fixtures::PaintQuarters(rows, w, h); }, c.video, "PCM");
        const std::vector<QPoint> points = fixtures::QuarterMiddles(w, h);
        const fixtures::TStoredColours stored =
            fixtures::ExpectQuartersKeepTheirValues(path, w, h, 3);
        ASSERT_EQ(stored.Pictures.size(), 3u);
        // The library's own decoder, which plays the video items of a program, gives them
        // back as well: every pixel of each quarter's middle block is the colour its samples
        // stand for, rounded.
        std::unique_ptr<TaloHelp::TVideoDecoder> decoder = TaloHelp::TVideoDecoder::Open(path);
        ASSERT_TRUE(decoder);
        ASSERT_TRUE(decoder->SeekPicture(0));
        ASSERT_EQ(decoder->Size(), (TaloHelp::TPictureSize{w, h}));
        std::vector<uint8_t> rows(size_t(w) * h * 3);
        ASSERT_TRUE(decoder->CopyPicture(rows.data()));
        for (size_t q = 0; q < points.size(); ++q)
            for (int y = points[q].y() - 4; y < points[q].y() + 4; ++y)
                for (int x = points[q].x() - 4; x < points[q].x() + 4; ++x) {
                    const uint8_t* pixel = rows.data() + size_t(h - 1 - y) * w * 3 + size_t(x) * 3;
                    const fixtures::TStoredColour& exact = stored.Pictures[0][q];
                    ASSERT_NEAR(pixel[2], std::clamp(exact.R, 0.0, 255.0), kRounding)
                        << "quarter " << q << " at " << x << ", " << y;
                    ASSERT_NEAR(pixel[1], std::clamp(exact.G, 0.0, 255.0), kRounding)
                        << "quarter " << q << " at " << x << ", " << y;
                    ASSERT_NEAR(pixel[0], std::clamp(exact.B, 0.0, 255.0), kRounding)
                        << "quarter " << q << " at " << x << ", " << y;
                }
    }
}

TEST_F(MakingFile, FailedStartsLeaveMinusOneForTheProducer) {
    std::ofstream(folder + "/file") << "not a folder";
    const struct {
        const char* what;
        std::string path;
        int32_t kind;
        int width, height, rate;
        const char *video, *audio;
        bool connectMessage;
    } cases[] = {
        {"too small for MPEG", folder + "/a.mpg", 13, TaloMinFrameSide - 2, TaloMinFrameSide, 25,
         "", "", true},
        {"larger than any picture for MPEG", folder + "/k.mpg", 13, INT32_MAX, INT32_MAX, 25, "",
         "", true},
        {"larger than any picture for AVI", folder + "/l.avi", 11, INT32_MAX, INT32_MAX, 25,
         "DivX Codec 4.0", "PCM", false},
        {"rate 0 for MPEG", folder + "/b.mpg", 13, 352, 288, 0, "", "", true},
        {"rate 17 for MPEG", folder + "/c.mpg", 13, 352, 288, 17, "", "", true},
        {"unwritable folder", folder + "/file/e.mpg", 13, 352, 288, 25, "", "", false},
        {"no name", "", 13, 352, 288, 25, "", "", false},
        {"rate 0 for AVI", folder + "/f.avi", 11, 352, 288, 0, "PCM", "PCM", false},
        {"unknown compressor", folder + "/g.avi", 11, 352, 288, 25, "No Such Codec", "PCM", false},
        {"choice cancelled", folder + "/h.avi", 11, 352, 288, 25, "", "", false},
        {"outside encoder", folder + "/i.mpg", 12, 352, 288, 25, "", "", false},
        {"unknown kind", folder + "/j.mpg", 99, 352, 288, 25, "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TaloHelp::TScriptedHelpUi caseUi;
        useUi(&caseUi);
        // The library never reads the frames of a run it refused.
        const auto held = [](int side) { return std::clamp(side, 1, 1024); };
        TMakingMemory memory(held(c.width), held(c.height), kOpenStopLimit);
        EXPECT_FALSE(Begin(memory, c.path, c.kind, c.width, c.height, c.rate, c.video, c.audio));
        EXPECT_EQ(memory.Consumed, -1);
        const auto messages = caseUi.Messages();
        if (c.connectMessage) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].Text, "连接失败00e");
            EXPECT_EQ(messages[0].Caption, "Kavo");
        } else {
            EXPECT_TRUE(messages.empty());
        }
        EXPECT_EQ(end(), 0);
        useUi(&ui);
    }
}

// The settings offer frame sides from the library's smallest up in steps of 2, and the editor
// hands over a width rounded up to a multiple of 4: the smallest size, and the next one, make
// movies as MPEG and as AVI, whose pictures are the frames handed over.
TEST_F(MakingFile, TheSmallestFrameSidesMakeMovies) {
    constexpr int side = TaloMinFrameSide, frames = 6;
    const struct {
        const char* name;
        int32_t kind;
        int width, height;
        const char *video, *audio;
    } cases[] = {
        {"smallest.mpg", 13, side, side, "", ""},
        {"next.mpg", 13, side + 4, side + 2, "", ""},
        {"smallest.avi", 11, side, side, "DivX Codec 4.0", "PCM"},
        {"next.avi", 11, side + 4, side + 2, "DivX Codec 4.0", "PCM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        // White and black frames by turns.
        const auto paint = [&](uint8_t* rows, int index) {
            std::memset(rows, index % 2 ? 0 : 255, size_t(c.width) * c.height * 3);
        };
        MakePainted(path, c.kind, c.width, c.height, 25, frames, paint, c.video, c.audio);
        const TMovieProbe probe = fixtures::ProbeMovie(path);
        ASSERT_EQ(probe.Error, "");
        EXPECT_EQ(probe.Width, c.width);
        EXPECT_EQ(probe.Height, c.height);
        ASSERT_EQ(int(probe.Pictures.size()), frames);
        for (int k = 0; k < frames; ++k) {
            const QImage& picture = probe.Pictures[k];
            const int gray = qGray(picture.pixel(c.width / 2, c.height / 2));
            EXPECT_NEAR(gray, k % 2 ? 0 : 255, 40) << "picture " << k;
            fixtures::SavePictureOnFailure(picture, std::string(c.name) + "-" + std::to_string(k));
        }
    }
}

// Every video compressor offered either makes a movie at a height the settings offer that is not a
// multiple of 4, or is one whose refusal is named (by the editor, and by the library to a user who
// has just chosen it); those make the movie at the next multiple of 4.
TEST_F(MakingFile, CompressorsThatCannotCodeASizeAreTheNamedOnes) {
    std::vector<char> list(1024, '\0');
    findFilters("Video Compressor", list.data());
    const std::vector<std::string> compressors = ListedNames(list.data());
    EXPECT_NE(std::find(compressors.begin(), compressors.end(), "Cinepak Codec"),
              compressors.end());
    EXPECT_NE(std::find(compressors.begin(), compressors.end(), "Microsoft Video 1"),
              compressors.end());
    const auto black = [](int height) {
        return [height](uint8_t* rows, int) { std::memset(rows, 0, size_t(352) * height * 3); };
    };
    for (size_t i = 0; i < compressors.size(); ++i) {
        const std::string& compressor = compressors[i];
        SCOPED_TRACE(compressor);
        const std::string refusal = TaloHelp::FrameSizeRefusal(compressor, 352, 262);
        const std::string path = folder + "/odd-" + std::to_string(i) + ".avi";
        if (refusal.empty()) {
            MakePainted(path, 11, 352, 262, 25, 3, black(262), compressor.c_str(), "PCM");
            EXPECT_EQ(fixtures::ProbeMovie(path).Error, "");
            continue;
        }
        EXPECT_NE(refusal.find(compressor), std::string::npos) << refusal;
        // Named by the settings, then chosen by the user.
        for (const bool chosen : {false, true}) {
            TaloHelp::TScriptedHelpUi caseUi;
            useUi(&caseUi);
            if (chosen) caseUi.Answer(compressor);
            TMakingMemory memory(352, 262, kOpenStopLimit);
            EXPECT_FALSE(
                Begin(memory, path, 11, 352, 262, 25, chosen ? "" : compressor.c_str(), "PCM"));
            EXPECT_EQ(memory.Consumed, -1);
            EXPECT_EQ(end(), 0);
            const auto messages = caseUi.Messages();
            ASSERT_EQ(messages.size(), chosen ? 1u : 0u);
            if (chosen) {
                EXPECT_EQ(messages[0].Text, refusal);
            }
            useUi(&ui);
        }
        EXPECT_FALSE(std::filesystem::exists(path));
        const std::string even = folder + "/even-" + std::to_string(i) + ".avi";
        MakePainted(even, 11, 352, 264, 25, 3, black(264), compressor.c_str(), "PCM");
        EXPECT_EQ(fixtures::ProbeMovie(even).Error, "");
    }
}

// Either compressor choice cancelled fails the AVI: the producer is told, no file is begun, and
// a movie already there under the name stays as it was.
TEST_F(MakingFile, CancelledCompressorChoiceFailsTheAvi) {
    const struct {
        const char* what;
        std::vector<std::optional<std::string>> answers; // the choices of one run
    } cases[] = {
        {"sound compressor cancelled", {std::nullopt}},
        {"picture compressor cancelled", {"PCM", std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TaloHelp::TScriptedHelpUi caseUi;
        for (int run = 0; run < 2; ++run)
            for (const auto& answer : c.answers)
                caseUi.Answer(answer);
        useUi(&caseUi);
        const std::string cancelled = folder + "/cancelled";
        std::filesystem::create_directories(cancelled);
        const std::string earlier = cancelled + "/earlier.avi";
        std::ofstream(earlier) << "an earlier movie";
        for (const std::string& path : {cancelled + "/new.avi", earlier}) {
            TMakingMemory memory(352, 288, kOpenStopLimit);
            EXPECT_FALSE(Begin(memory, path, 11, 352, 288, 25));
            EXPECT_EQ(memory.Consumed, -1);
            EXPECT_EQ(end(), 0);
        }
        EXPECT_EQ(caseUi.ChoiceLists().size(), 2 * c.answers.size());
        EXPECT_TRUE(caseUi.Messages().empty());
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(cancelled))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"earlier.avi"});
        std::ifstream kept(earlier);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an earlier movie");
        std::filesystem::remove_all(cancelled);
        useUi(&ui);
    }
}

TEST_F(MakingFile, WriteErrorsAreNotSuccess) {
    // A disk that is full from the first byte on.
    TMakingMemory memory(352, 288, kOpenStopLimit);
    if (Begin(memory, "/dev/full", 13, 352, 288, 25)) {
        fixtures::ProduceFrames(memory, 352, 288, 0, 40);
        fixtures::WaitUntilTaken(memory);
        fixtures::MarkEnd(memory);
    }
    EXPECT_EQ(end(), 0);
}

TEST_F(MakingFile, SecondRunAfterTheFirst) {
    const TMovieProbe first = Make("first.mpg", 13, 352, 288, 25, 5);
    const TMovieProbe second = Make("second.mpg", 13, 352, 288, 25, 7);
    EXPECT_EQ(first.Pictures.size(), 5u);
    ExpectPictures(second, 7, "second.mpg");
}

// A run nobody ended is not finished behind its producer's back: it fails where the producer
// looks, and no movie of it is left; the new run makes its movie.
TEST_F(MakingFile, SecondBeginWithoutEndFailsTheFirstRun) {
    TMakingMemory a(352, 288, kOpenStopLimit), b(352, 288, kOpenStopLimit);
    ASSERT_TRUE(Begin(a, folder + "/a.mpg", 13, 352, 288, 25));
    ASSERT_TRUE(fixtures::ProduceFrames(a, 352, 288, 0, 4));
    ASSERT_TRUE(fixtures::WaitUntilTaken(a));
    // The new run starts with fresh clocks and takes frames at once.
    ASSERT_TRUE(Begin(b, folder + "/b.mpg", 13, 352, 288, 25));
    EXPECT_EQ(a.Produced, -1);
    EXPECT_EQ(a.Consumed, -1);
    EXPECT_TRUE(fixtures::ProduceFrames(b, 352, 288, 0, 6));
    EXPECT_TRUE(fixtures::WaitUntilTaken(b));
    fixtures::MarkEnd(b);
    EXPECT_EQ(end(), 1);
    ExpectPictures(fixtures::ProbeMovie(folder + "/b.mpg"), 6, "b.mpg");
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_FALSE(entry.path().filename().string().starts_with("a.mpg")) << entry.path();
}

// A producer that starts again on the same counters, without ending its run, has its new run.
TEST_F(MakingFile, SecondBeginOnTheSameCountersRunsTheNewOne) {
    TMakingMemory memory(352, 288, kOpenStopLimit);
    ASSERT_TRUE(Begin(memory, folder + "/a.mpg", 13, 352, 288, 25));
    ASSERT_TRUE(fixtures::ProduceFrames(memory, 352, 288, 0, 4));
    ASSERT_TRUE(fixtures::WaitUntilTaken(memory));
    // As the editor starts a run; the open run's threads still look at these.
    std::atomic_ref<int32_t>(memory.Produced).store(0);
    std::atomic_ref<int32_t>(memory.Consumed).store(0);
    ASSERT_TRUE(Begin(memory, folder + "/b.mpg", 13, 352, 288, 25));
    EXPECT_TRUE(fixtures::ProduceFrames(memory, 352, 288, 0, 5));
    EXPECT_TRUE(fixtures::WaitUntilTaken(memory));
    fixtures::MarkEnd(memory);
    EXPECT_EQ(end(), 1);
    ExpectPictures(fixtures::ProbeMovie(folder + "/b.mpg"), 5, "b.mpg");
    EXPECT_FALSE(std::filesystem::exists(folder + "/a.mpg"));
}

TEST_F(MakingFile, EndWithoutRunAndCallerMemoryAfterEnd) {
    EXPECT_EQ(end(), 0);
    TMakingMemory memory(352, 288, kOpenStopLimit);
    ASSERT_TRUE(Begin(memory, folder + "/m.mpg", 13, 352, 288, 25));
    ASSERT_TRUE(fixtures::ProduceFrames(memory, 352, 288, 0, 3));
    ASSERT_TRUE(fixtures::WaitUntilTaken(memory));
    fixtures::MarkEnd(memory);
    EXPECT_EQ(end(), 1);
    // The teardown released the music source for good.
    EXPECT_EQ(memory.StopLimit, (int64_t{1} << 60) - 1);
    EXPECT_GT(memory.AudioPosition, 0);
    // The memory is the caller's again. It now offers a frame to take and room for sound, and
    // is watched for a while: nothing marks a write that did not happen, but a stream the end
    // left running would take the frame or move the position at once. A correct end passes
    // however the threads are scheduled.
    memory.Produced = 12346;
    memory.Consumed = 12345;
    memory.AudioPosition = 54321;
    memory.StopLimit = kOpenStopLimit;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(memory.Produced, 12346);
    EXPECT_EQ(memory.Consumed, 12345);
    EXPECT_EQ(memory.AudioPosition, 54321);
    EXPECT_EQ(memory.StopLimit, kOpenStopLimit);
    EXPECT_EQ(end(), 0);
}

// The pictures flash white and the sound clicks at the same moments of the program. In every
// kind of movie, with every sound compressor the settings offer, each flash and its click are
// read back less than a frame's time apart, early in the movie and late. Closer still: counted
// from the first picture, each flash is shown at its frame's time and each click is heard at
// its moment, so two faults that half cancel (pictures a frame late, sound 25 ms late) do not
// pass as one small one.
TEST_F(MakingFile, PictureAndSoundInStep) {
    const int momentsMs[] = {1000, 3000, 7000};
    constexpr int kProgramMs = 7300, kClickMs = 10;
    // How far a click may smear in a lossy sound compressor; a frame is 33 ms or more.
    constexpr double kSoundSlack = 0.004;
    std::vector<fixtures::TTone> clicks;
    int lastMs = 0;
    for (int ms : momentsMs) {
        clicks.push_back({0, ms - lastMs});
        clicks.push_back({1000, kClickMs});
        lastMs = ms + kClickMs;
    }
    clicks.push_back({0, kProgramMs - lastMs});
    const std::string clickFile = folder + "/clicks.wav";
    fixtures::WriteToneWav(clickFile, clicks, 44100, 2, 0.9);

    struct TKind {
        std::string name;
        int32_t kind;
        int width, height, rate;
        std::string audio;
    };
    std::vector<TKind> kinds = {
        {"vcd.mpg", 13, 352, 288, 25, ""},
        {"svcd.mpg", 13, 480, 576, 25, ""},
        {"dvd.mpg", 13, 720, 576, 25, ""},
        {"dvd-ntsc.mpg", 13, 720, 480, 29, ""},
    };
    std::vector<char> list(1024, '\0');
    findFilters("Audio Compressor", list.data());
    const std::vector<std::string> compressors = ListedNames(list.data());
    EXPECT_NE(std::find(compressors.begin(), compressors.end(), "MPEG Layer-3"), compressors.end());
    for (size_t i = 0; i < compressors.size(); ++i)
        kinds.push_back({"avi-" + std::to_string(i) + ".avi", 11, 160, 120, 25, compressors[i]});

    for (const TKind& k : kinds) {
        SCOPED_TRACE(k.name + " " + k.audio);
        const std::string path = folder + "/" + k.name;
        // The first frame shown at or after a moment of the program.
        auto frameAt = [&](int ms) {
            int frame = 0;
            while (TaloHelp::FrameStartMs(frame, k.rate) < ms)
                ++frame;
            return frame;
        };
        // Each flash lasts three frames.
        auto white = [&](int index) {
            return std::any_of(std::begin(momentsMs), std::end(momentsMs), [&](int ms) {
                return index >= frameAt(ms) && index < frameAt(ms) + 3;
            });
        };
        TMakingMemory memory(k.width, k.height, kOpenStopLimit);
        ASSERT_TRUE(Begin(memory, path, k.kind, k.width, k.height, k.rate, "DivX Codec 4.0",
                          k.audio.c_str()));
        uint8_t levels[2] = {255, 255};
        ASSERT_EQ(setA(clickFile.c_str(), nullptr, nullptr, nullptr, &levels[0], &levels[1]), 1);
        EXPECT_TRUE(
            fixtures::ProducePainted(memory, 0, frameAt(kProgramMs), [&](uint8_t* rows, int index) {
                std::memset(rows, white(index) ? 255 : 0, memory.Buffer.size());
            }));
        EXPECT_TRUE(fixtures::WaitUntilTaken(memory));
        fixtures::MarkEnd(memory);
        ASSERT_EQ(end(), 1);

        const fixtures::TFlashesAndClicks found = fixtures::ReadFlashesAndClicks(path);
        ASSERT_EQ(found.Error, "");
        ASSERT_EQ(found.Flashes.size(), std::size(momentsMs));
        ASSERT_EQ(found.Clicks.size(), std::size(momentsMs));
        const TaloHelp::TFrameRate rate = TaloHelp::ExactFrameRate(k.rate);
        const double frameTime = double(rate.Den) / rate.Num;
        for (size_t m = 0; m < std::size(momentsMs); ++m) {
            SCOPED_TRACE("at " + std::to_string(momentsMs[m]) + " ms of the program");
            const double flashTime =
                double(TaloHelp::FrameStartUnits(frameAt(momentsMs[m]), rate)) / 1e7;
            EXPECT_NEAR(found.Clicks[m], found.Flashes[m], frameTime);
            EXPECT_NEAR(found.Flashes[m] - found.FirstPicture, flashTime, 0.001);
            EXPECT_NEAR(found.Clicks[m] - found.FirstPicture, momentsMs[m] / 1000.0, kSoundSlack);
        }
    }
}

// Disc movies announce their standard's buffer and rate, and a constant-rate stream tells each
// picture's real buffer delay: FFmpeg warns of no unknown delay while making or reading them.
// A variable-rate stream marks its delays unknown, as it should.
TEST_F(MakingFile, DiscMoviesCarryTheirStandardBuffers) {
    constexpr int kUnit = 16384, kUnknownDelay = 0xFFFF;
    const struct {
        const char* name;
        int width, height, rate;
        uint32_t vbr;
        int64_t headerRate;
        int64_t bufferBits;
    } cases[] = {
        {"vcd.mpg", 352, 288, 25, 0, 1150000, 20 * kUnit},
        {"svcd.mpg", 480, 576, 25, 0, 2500000, 111 * kUnit},
        {"svcd-ntsc.mpg", 480, 480, 29, 0, 2500000, 111 * kUnit},
        {"dvd.mpg", 720, 576, 25, 0, 5000000, 112 * kUnit},
        {"dvd-ntsc.mpg", 720, 480, 29, 0, 5000000, 112 * kUnit},
        {"svcd-variable.mpg", 480, 576, 25, 1, 2516000, 112 * kUnit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreKit(13, 6, c.vbr);
        TLogCapture log;
        const TMovieProbe probe = Make(c.name, 13, c.width, c.height, c.rate, 14);
        ASSERT_EQ(probe.Error, "");
        EXPECT_EQ(probe.Pictures.size(), 14u);
        const std::string caught = log.Caught();
        EXPECT_EQ(caught.find("vbv"), std::string::npos) << caught;

        const TVideoHeaders headers =
            ReadVideoHeaders(fixtures::StreamBytes(folder + "/" + c.name, AVMEDIA_TYPE_VIDEO));
        EXPECT_EQ(headers.BitRate, c.headerRate);
        EXPECT_EQ(headers.BufferBits, c.bufferBits);
        ASSERT_EQ(headers.VbvDelays.size(), 14u);
        const auto unknown =
            std::count(headers.VbvDelays.begin(), headers.VbvDelays.end(), kUnknownDelay);
        EXPECT_EQ(unknown, c.vbr ? 14 : 0);
    }
}
