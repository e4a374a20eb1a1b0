// Checks the built "TaloHelp.bbb" itself, as the programs bind it: by export name.
#include "MediaFixtures.h"
#include "TaloHelp.h"

#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

class TaloHelpFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library = dlopen(TALO_HELP_LIBRARY, RTLD_NOW | RTLD_LOCAL); }
    template <class F> F* Resolve(const char* name) {
        return reinterpret_cast<F*>(dlsym(library, name));
    }
    static void* library;
};
void* TaloHelpFile::library = nullptr;

} // namespace

TEST_F(TaloHelpFile, IsNamedForThePrograms) {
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
    EXPECT_EQ(std::size(exports), 47u);
    for (const char* name : exports)
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    // Nothing of the library's inside leaks out as an export.
    EXPECT_EQ(dlsym(library, "_ZN8TaloHelp11MediaLengthERKNSt7__cxx1112basic_stringIcSt11char_"
                             "traitsIcESaIcEEE"),
              nullptr);
}

TEST_F(TaloHelpFile, OtherSlotsThanOneAndTwoFail) {
    ASSERT_NE(library, nullptr);
    using TSlotCall = TaloBool(int32_t);
    using TSlotSeek = TaloBool(int32_t, int32_t, int32_t);
    const char* slotCalls[] = {"CloseVideo", "PlayVideo",     "PauseVideo",
                               "StopVideo",  "GetVideoState", "EndBufBrow"};
    for (int32_t slot : {0, 3, -1}) {
        for (const char* name : slotCalls)
            EXPECT_EQ(Resolve<TSlotCall>(name)(slot), 0) << name << "(" << slot << ")";
        EXPECT_EQ(Resolve<TSlotSeek>("SeekVideo")(slot, 1000, 0), 0) << slot;
        EXPECT_EQ(Resolve<TaloBool(int32_t, int32_t)>("SeekBufBrow")(slot, 0), 0) << slot;
    }
}

TEST_F(TaloHelpFile, FindFiltersFillsTheCallersBuffer) {
    ASSERT_NE(library, nullptr);
    auto findFilters = Resolve<TaloBool(const char*, char*)>("FindFilters");
    char buffer[1024];
    std::memset(buffer, 0, sizeof buffer);
    EXPECT_EQ(findFilters("Video Compressor", buffer), 1);
    const std::string list = buffer;
    EXPECT_TRUE(list.starts_with("DivX Codec 4.0`")) << list;
    EXPECT_TRUE(list.ends_with("`"));

    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(findFilters("No Such Category", buffer), 1);
    EXPECT_EQ(findFilters("Video Input", buffer), 1);
    EXPECT_EQ(findFilters(nullptr, buffer), 1);
    EXPECT_EQ(buffer[0], '#') << "nothing written";
}

TEST_F(TaloHelpFile, MediaLengthOfLongUtf8Path) {
    ASSERT_NE(library, nullptr);
    auto getMediaLength = Resolve<int64_t(const char*)>("GetMediaLength");
    const std::string root = fixtures::MakeTempFolder("exports");
    // Far beyond 128 characters, with Chinese folder names.
    std::string folder = root;
    for (int i = 0; i < 6; ++i)
        folder += "我的音乐文件夹第" + std::to_string(i) + "层/";
    std::filesystem::create_directories(folder);
    const std::string wav = folder + "很长的歌曲名字.wav";
    ASSERT_GT(wav.size(), 200u);
    fixtures::WriteWav(wav, 22050);
    EXPECT_EQ(getMediaLength(wav.c_str()), 5'000'000);
    EXPECT_EQ(getMediaLength(nullptr), -1);
    std::filesystem::remove_all(root);
}
