/*
 * Tests TMuxMpegGraph, which joins a separate MPEG-1 video stream and an MP2 audio file into one
 * MPEG program file. Fixtures cut both streams out of a synthetic clip. Begin starts the join,
 * State is polled until its state leaves 2, and End stops it. TearDown also calls End, so every
 * test leaves the graph stopped. Count reopens the result with FFmpeg to check its format, width
 * and video packet count.
 */
#include "MuxMpeg.h"

#include "MediaFixtures.h"
#include "TempFolder.h"
#include "TestWait.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace TaloHelp;

namespace {

struct TStreamCount {
    std::string Format;
    int VideoPackets = 0;
    int Width = 0;
};
// Returns an empty format and zeros when the file does not open, has no stream info or has no
// video stream. Otherwise it reads every packet and counts those of the best video stream.
TStreamCount Count(const std::string& path) {
    TStreamCount count;
    TFormatInput input = OpenInput(path.c_str());
    if (!input || avformat_find_stream_info(input.get(), nullptr) < 0) return count;
    count.Format = input->iformat->name;
    const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) return count;
    count.Width = input->streams[video]->codecpar->width;
    TPacket packet(av_packet_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        // The comparison adds 1 for each packet of the video stream and 0 for any other.
        count.VideoPackets += packet->stream_index == video;
        av_packet_unref(packet.get());
    }
    return count;
}

class MuxMpegTest : public ::testing::Test {
protected:
    // Ending here stops a join even when an ASSERT left the test early.
    void TearDown() override { graph.End(); }
    testsupport::TTempFolder temp{"mux"};
    std::string folder = temp.Prefix();
    TMuxMpegGraph graph;
};

} // namespace

TEST_F(MuxMpegTest, JoinsTheStreamsUnchanged) {
    const std::string movie = folder + "movie.mpg";
    ASSERT_EQ(fixtures::WriteClip(movie, fixtures::MpegClipWithTone("vcd", 25)), "");
    ASSERT_EQ(fixtures::CopyStream(movie, AVMEDIA_TYPE_VIDEO, "mpeg1video", folder + "v.m1v"), "");
    ASSERT_EQ(fixtures::CopyStream(movie, AVMEDIA_TYPE_AUDIO, "mp2", folder + "a.mp2"), "");

    const std::string joined = folder + "joined.mpg";
    ASSERT_TRUE(graph.Begin(folder + "v.m1v", folder + "a.mp2", joined));
    // State reports true while a join is begun, even when all three outputs are null.
    EXPECT_TRUE(graph.State(nullptr, nullptr, nullptr));
    int32_t position = 0, duration = 0, state = 2;
    bool known = true;
    // Waits until State reports no job or the state leaves 2. `known` tells afterwards which of
    // the two ended the wait.
    testwait::WaitUntil([&] {
        known = graph.State(&position, &duration, &state);
        return !known || state != 2;
    });
    ASSERT_TRUE(known);
    EXPECT_EQ(state, 0) << "the trailer is written";
    EXPECT_GT(position, 900);

    const TStreamCount count = Count(joined);
    EXPECT_EQ(count.Format, "mpeg");
    EXPECT_EQ(count.VideoPackets, 25);
    EXPECT_EQ(count.Width, 352);
    EXPECT_TRUE(fixtures::StreamBytes(joined, AVMEDIA_TYPE_AUDIO) ==
                fixtures::FileBytes(folder + "a.mp2"))
        << "the audio bytes, unchanged";
    // A VCD's video gets the VCD's packs.
    EXPECT_EQ(std::filesystem::file_size(joined) % 2324, 0u);

    graph.End();
    EXPECT_FALSE(graph.State(nullptr, nullptr, nullptr));
}

TEST_F(MuxMpegTest, EveryInputMustOpen) {
    const std::string movie = folder + "movie.mpg";
    ASSERT_EQ(fixtures::WriteClip(movie, {"mpeg", "mpeg1video", 5, "mp2", 0.3}), "");
    ASSERT_EQ(fixtures::CopyStream(movie, AVMEDIA_TYPE_VIDEO, "mpeg1video", folder + "v.m1v"), "");
    // Begin fails when either input is missing, when the audio slot holds a file without sound, or
    // when the output name is empty.
    EXPECT_FALSE(graph.Begin(folder + "v.m1v", folder + "missing.mp2", folder + "out.mpg"));
    EXPECT_FALSE(graph.Begin(folder + "missing.m1v", folder + "v.m1v", folder + "out.mpg"));
    // A video file where the sound belongs has no sound.
    EXPECT_FALSE(graph.Begin(folder + "v.m1v", folder + "v.m1v", folder + "out.mpg"));
    EXPECT_FALSE(graph.Begin(folder + "v.m1v", movie, ""));
    // After the failed Begins no job is left and no output file has been created.
    EXPECT_FALSE(graph.State(nullptr, nullptr, nullptr));
    EXPECT_FALSE(std::filesystem::exists(folder + "out.mpg"));
}
