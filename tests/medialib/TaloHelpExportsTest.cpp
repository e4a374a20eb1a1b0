// Checks the built "TaloHelp.bbb" itself, as the programs bind it: by export name.
#include "MediaFixtures.h"
#include "TaloHelp.h"
#include "TempFolder.h"
#include "VideoFixtures.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The library is opened once per suite. RTLD_NOW makes an unresolved symbol fail the load, and
// RTLD_LOCAL keeps its symbols out of the global namespace. If dlopen fails, `library` stays null,
// so each test first asserts it is not.
class TaloHelpFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library = dlopen(TALO_HELP_LIBRARY, RTLD_NOW | RTLD_LOCAL); }
    // Casts the symbol found under `name` to a pointer to function type F. dlsym gives null for an
    // absent name, so calling the result assumes the export exists.
    template <class F> F* Resolve(const char* name) {
        return reinterpret_cast<F*>(dlsym(library, name));
    }
    static void* library;
};
void* TaloHelpFile::library = nullptr;

} // namespace

TEST_F(TaloHelpFile, IsNamedForThePrograms) {
    // The file name must be exactly this. dlerror explains a failed load.
    EXPECT_EQ(std::filesystem::path(TALO_HELP_LIBRARY).filename(), "TaloHelp.bbb");
    ASSERT_NE(library, nullptr) << dlerror();
}

TEST_F(TaloHelpFile, EveryExportResolvesByName) {
    ASSERT_NE(library, nullptr);
    const char* exports[] = {
        "BeginBufMake",
        "EndBufMake",
        "SetAudioA",
        "SetAudioB",
        "OpenVideo",
        "CloseVideo",
        "PlayVideo",
        "PauseVideo",
        "StopVideo",
        "GetVideoState",
        "SeekVideo",
        "CountVideoInMs",
        "BeginBufBrow",
        "EndBufBrow",
        "SeekBufBrow",
        "AudioDemoBegin",
        "AudioDemoEnd",
        "AudioDemoSeek",
        "AudioDemoGetPosition",
        "AudioDemoCommand",
        "AudioDemoState",
        "PlayMusicFile",
        "SetFiler",
        "ClearFiler",
        "PlayFiler",
        "StopFiler",
        "GetFilerPlayying",
        "SeekFiler",
        "GetFilerPos",
        "GetFilerLength",
        "GetMediaLength",
        "BeginRecordAudio",
        "StopRecordAudio",
        "PlayRecordAudio",
        "FindFilters",
        "FindCFilter",
        "SetAviCompParament",
        "SetLigosMpegParament",
        "MuxMpegBegin",
        "MuxMpegState",
        "MuxMpegEnd",
        "DVCaptureBegin",
        "DVCapturePlay",
        "DVCaptureStop",
        "DVCaptureEnd",
        "DVCaptureDoCommand",
        "fnAviMaker",
        "fnAviBrow",
    };
    // Pins the list at 48 names, so a name dropped from it fails here.
    EXPECT_EQ(std::size(exports), 48u);
    // Each name must resolve, and the failure message names the one that does not.
    for (const char* name : exports)
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    // Nothing of the library's inside leaks out as an export.
    EXPECT_EQ(dlsym(library, "_ZN8TaloHelp11MediaLengthERKNSt7__cxx1112basic_stringIcSt11char_"
                             "traitsIcESaIcEEE"),
              nullptr);
}

// Slots 0, 3 and -1 make every slot-taking export return 0, including SeekVideo and SeekBufBrow
// with their extra arguments.
TEST_F(TaloHelpFile, OtherSlotsThanOneAndTwoFail) {
    ASSERT_NE(library, nullptr);
    using TSlotCall = TaloBool(int32_t);
    using TSlotSeek = TaloBool(int32_t, int32_t, int32_t);
    const char* slotCalls[] = {"CloseVideo",    "PlayVideo",      "PauseVideo", "StopVideo",
                               "GetVideoState", "CountVideoInMs", "EndBufBrow"};
    for (int32_t slot : {0, 3, -1}) {
        for (const char* name : slotCalls)
            EXPECT_EQ(Resolve<TSlotCall>(name)(slot), 0) << name << "(" << slot << ")";
        EXPECT_EQ(Resolve<TSlotSeek>("SeekVideo")(slot, 1000, 0), 0) << slot;
        EXPECT_EQ(Resolve<TaloBool(int32_t, int32_t)>("SeekBufBrow")(slot, 0), 0) << slot;
    }
}

// FindFilters writes the category's names into the caller's buffer, each followed by a grave
// accent. For "Video Compressor" the list starts with DivX Codec 4.0.
TEST_F(TaloHelpFile, FindFiltersFillsTheCallersBuffer) {
    ASSERT_NE(library, nullptr);
    auto findFilters = Resolve<TaloBool(const char*, char*)>("FindFilters");
    char buffer[1024];
    std::memset(buffer, 0, sizeof buffer);
    EXPECT_EQ(findFilters("Video Compressor", buffer), 1);
    const std::string list = buffer;
    EXPECT_TRUE(list.starts_with("DivX Codec 4.0`")) << list;
    EXPECT_TRUE(list.ends_with("`"));

    // Filling with '#' makes any write visible. An unknown category, "Video Input" and a null
    // category all return 1, and the first byte is still '#' after all three calls.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(findFilters("No Such Category", buffer), 1);
    EXPECT_EQ(findFilters("Video Input", buffer), 1);
    EXPECT_EQ(findFilters(nullptr, buffer), 1);
    EXPECT_EQ(buffer[0], '#') << "nothing written";
}

TEST_F(TaloHelpFile, MediaLengthOfLongUtf8Path) {
    ASSERT_NE(library, nullptr);
    auto getMediaLength = Resolve<int64_t(const char*)>("GetMediaLength");
    const testsupport::TTempFolder temp("exports");
    // Far beyond 128 characters, with Chinese folder names.
    std::string folder = temp.Prefix();
    // Six nested folders with multibyte names push the path's UTF-8 byte length past the 200
    // asserted below.
    for (int i = 0; i < 6; ++i)
        folder += "我的音乐文件夹第" + std::to_string(i) + "层/";
    std::filesystem::create_directories(folder);
    const std::string wav = folder + "很长的歌曲名字.wav";
    ASSERT_GT(wav.size(), 200u);
    fixtures::WriteWav(wav, 22050);
    // The length is read back through the long UTF-8 path, and a null path gives -1.
    EXPECT_EQ(getMediaLength(wav.c_str()), 5'000'000);
    EXPECT_EQ(getMediaLength(nullptr), -1);
}

// The caller's variables are handed to OpenVideo by pointer, and the player's thread keeps writing
// them after the call returns. They are therefore read through atomic_ref.
TEST_F(TaloHelpFile, VideoPlayerThroughTheExports) {
    ASSERT_NE(library, nullptr);
    const testsupport::TTempFolder temp("exports");
    const std::string folder = temp.Prefix();
    ASSERT_EQ(fixtures::WriteIndexedClip(folder + "clip.mpg", {.Frames = 10}), "");
    int32_t duration = 0, width = 0, height = 0, frameTime = 0, delivered = 0, wanted = 0;
    int32_t start = 120;
    std::vector<char> buffer(1440000);
    char* frame = buffer.data();
    const int32_t slot = Resolve<decltype(OpenVideo)>("OpenVideo")(
        (folder + "clip.mpg").c_str(), &duration, &width, &height, &frameTime, &delivered, &wanted,
        &frame, &start, 0);
    // The first open in the process gets slot 1.
    ASSERT_EQ(slot, 1);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(frameTime, 40);
    // The player's thread shares these with us until the slot is closed.
    EXPECT_EQ(std::atomic_ref(delivered).load(), 1);
    EXPECT_EQ(std::atomic_ref(start).load(), 40); // now the picture's duration
    // The picture in the frame buffer carries index 3, matching the start of 120 with a frame time
    // of 40.
    EXPECT_EQ(fixtures::ReadPictureIndex(reinterpret_cast<uint8_t*>(frame), 64, 48), 3);
    EXPECT_EQ(Resolve<decltype(GetVideoState)>("GetVideoState")(slot), 0);
    EXPECT_EQ(Resolve<decltype(CloseVideo)>("CloseVideo")(slot), 1);
    // A second close of the same slot returns 0.
    EXPECT_EQ(Resolve<decltype(CloseVideo)>("CloseVideo")(slot), 0); // no longer open
}

// With no file begun, the audio demo state, position, command and seek calls return 0, while
// AudioDemoEnd returns 1.
TEST_F(TaloHelpFile, PreviewFamiliesWithoutAFile) {
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(Resolve<decltype(AudioDemoState)>("AudioDemoState")(1), 0);
    EXPECT_EQ(Resolve<decltype(AudioDemoGetPosition)>("AudioDemoGetPosition")(0), 0);
    EXPECT_EQ(Resolve<decltype(AudioDemoCommand)>("AudioDemoCommand")(1, 2), 0);
    EXPECT_EQ(Resolve<decltype(AudioDemoSeek)>("AudioDemoSeek")(0, 100), 0);
    EXPECT_EQ(Resolve<decltype(AudioDemoEnd)>("AudioDemoEnd")(1), 1);
    int32_t position = 0, command = 0, duration = 0;
    EXPECT_EQ(Resolve<decltype(PlayMusicFile)>("PlayMusicFile")("/no/such/file.mp3", &duration,
                                                                &position, &command),
              0);
    // PlayMusicFile fails on a missing file and leaves position at -1.
    EXPECT_EQ(position, -1);
    // SeekBufBrow and EndBufBrow return 1 on valid slots even with nothing browsed.
    EXPECT_EQ(Resolve<decltype(SeekBufBrow)>("SeekBufBrow")(2, 0), 1);
    EXPECT_EQ(Resolve<decltype(EndBufBrow)>("EndBufBrow")(1), 1);
}

TEST_F(TaloHelpFile, ToolFamiliesWithNothingToWorkOn) {
    ASSERT_NE(library, nullptr);
    // Resolves a no-argument export and calls it at once.
    auto none = [&](const char* name) { return Resolve<TaloBool()>(name)(); };
    EXPECT_EQ(none("PlayFiler"), 0);
    EXPECT_EQ(none("StopFiler"), 0);
    EXPECT_EQ(none("GetFilerPlayying"), 0);
    EXPECT_EQ(Resolve<decltype(SeekFiler)>("SeekFiler")(10), 0);
    EXPECT_EQ(Resolve<decltype(GetFilerPos)>("GetFilerPos")(), 0);
    EXPECT_EQ(Resolve<decltype(GetFilerLength)>("GetFilerLength")(), 0);
    // ClearFiler, PlayRecordAudio, MuxMpegEnd and DVCaptureEnd return 1 with nothing to work on.
    // Every other call in this test returns 0.
    EXPECT_EQ(none("ClearFiler"), 1);
    // SetFiler fails when its source file does not exist.
    EXPECT_EQ(Resolve<decltype(SetFiler)>("SetFiler")("/no/such/file.dat", "/tmp/x.mpa"), 0);
    EXPECT_EQ(none("StopRecordAudio"), 0);
    EXPECT_EQ(none("PlayRecordAudio"), 1);
    EXPECT_EQ(Resolve<decltype(MuxMpegState)>("MuxMpegState")(nullptr, nullptr, nullptr), 0);
    // MuxMpegBegin fails when the output name is null.
    EXPECT_EQ(Resolve<decltype(MuxMpegBegin)>("MuxMpegBegin")("a.m1v", "a.mp2", nullptr, 0, 0), 0);
    EXPECT_EQ(none("MuxMpegEnd"), 1);
    // An unknown compressor name is refused.
    EXPECT_EQ(Resolve<decltype(SetAviCompParament)>("SetAviCompParament")("No Such Codec"), 0);
    // No DV camera can be attached here.
    EXPECT_EQ(none("DVCaptureBegin"), 0);
    EXPECT_EQ(none("DVCapturePlay"), 0);
    EXPECT_EQ(Resolve<decltype(DVCaptureDoCommand)>("DVCaptureDoCommand")(2), 0);
    EXPECT_EQ(none("DVCaptureEnd"), 1);
}
