/*
 * Tests that TaloProject::SaveProject and LoadProject write and read project files, driving a
 * timeline held in a fixture whose scripted prompts record every message and question shown. Some
 * tests compare written bytes with a head built by ProjectHead followed by the timeline's own
 * serialized body. Others hand-build heads for an older version or for a project saved at another
 * Windows path, cut files short, or force failing writes. Further tests carry file names in GBK,
 * with backslashes or at the folder's length limit. The last argument of LoadProject chooses
 * between showing questions and notices, and only logging them in a batch.
 */
#include "TaloProjectFile.h"

#include "BmpFile.h"
#include "Paths.h"
#include "Prompt.h"
#include "TaloBaseInterfaceAnimate.h"
#include "TaloBaseInterfaceMusic.h"
#include "TaloBaseInterfacePhoto.h"
#include "TaloProgramImage.h"
#include "TestBytes.h"
#include "TextCodec.h"
#include "TimelineFixtures.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace fs = std::filesystem;
using talo::TPromptAnswer;
using timelinefixtures::TTimelineFiles;

namespace {

// A file that cannot be opened gives an empty vector, because the stream iterator starts at its
// end.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The head of a project file: its magic, `version` and `notice`, the program folder and the
// project's path as saved, a reserved string, and the output size 352 × 288 at 25 a second.
testbytes::TBytes ProjectHead(const std::string& version, const std::string& notice,
                              const std::string& workDirectory, const std::string& path) {
    // The magic is encoded to GBK before it is written. The first test checks that the file's
    // first byte is 12, the magic's byte count.
    return testbytes::TBytes()
        .Str(talo::Utf8ToGbk("Kavo项目文件"))
        .Str(version)
        .Str(notice)
        .Str(workDirectory)
        .Str(path)
        .Str("")
        .I32(352)
        .I32(288)
        .I32(25);
}

// Replaces the whole file with exactly these bytes. The stream is a temporary, so it is flushed
// and closed before the function returns, and a load that follows sees the complete file.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Member order matters: `scoped` installs `prompts` for the whole test, so it must follow it, and
// `project` is built from `files.folder`, so it must follow `files`.
struct ProjectFile : ::testing::Test {
    TTimelineFiles files;
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts scoped{prompts};
    TTaloProgramImage timeline{800, 200};
    std::string project = files.folder / "show.kv4";

    // A point 5 pixels inside the second track, which holds index 1; the GBK test expects the song
    // dropped here in Track(1).
    int Track2Y() const { return timeline.Tracks.Track2Top + 5; }
};

// An empty timeline saves as exactly the head and an empty body from 0 to the range end. The head
// holds the current version and notice, the work directory with a trailing backslash, and the
// project path, and nothing is asked.
TEST_F(ProjectFile, HeaderAndEmptyTracks) {
    ASSERT_TRUE(TaloProject::SaveProject(timeline, project));
    const auto expected =
        ProjectHead("Version4.0E",
                    talo::Utf8ToGbk(
                        "这个文件是Kavo2002 4.0E版的创意文件，如果您使用更早的版本，将不能支持。"),
                    talo::Utf8ToGbk(ZonFiles::AddBackslash(TaloPublic::WorkDirectory)),
                    talo::Utf8ToGbk(project))
            .Raw(timelinefixtures::EmptyTimelineBytes(0, timeline.GetRangeEnd()))
            .Bytes();
    EXPECT_EQ(ReadAll(project), expected);
    EXPECT_EQ(expected[0], 12) << "the file starts with the magic's byte count";
    EXPECT_TRUE(prompts.Texts().empty());
}

TEST_F(ProjectFile, LoadsBackToTheSameProgramAndTheSameBytes) {
    timeline.Clear(); // temporary picture names from 0, as in a fresh editor
    timelinefixtures::BuildFullProgram(files, timeline);
    // The range 4000–30000 is set so the load can be checked to restore it and to move the cursor
    // to its start.
    timeline.Arm->SetRangeEnd(30000);
    timeline.Arm->SetRangeStart(4000);
    ASSERT_TRUE(TaloProject::SaveProject(timeline, project));
    // A successful save clears the modified flag.
    EXPECT_FALSE(timeline.IsModified());
    const std::vector<uint8_t> first = ReadAll(project);

    // What the program was, then the project loaded over it, as the editor does.
    std::vector<std::vector<std::pair<int, std::string>>> was(TTaloProgramImage::TrackCount);
    for (int t = 0; t < TTaloProgramImage::TrackCount; ++t)
        for (const auto& item : timeline.Track(t))
            was[t].emplace_back(item->StartTime, item->FileName);
    // `loaded` is only a reference, so the project is loaded over the program it was saved from.
    TTaloProgramImage& loaded = timeline;
    ASSERT_TRUE(TaloProject::LoadProject(loaded, project, true));
    EXPECT_TRUE(prompts.Texts().empty()) << "same size: no question";
    EXPECT_FALSE(loaded.IsModified());
    EXPECT_EQ(loaded.GetRangeStart(), 4000);
    EXPECT_EQ(loaded.GetRangeEnd(), 30000);
    EXPECT_EQ(loaded.GetCursorTime(), 4000);
    for (int t = 0; t < TTaloProgramImage::TrackCount; ++t) {
        ASSERT_EQ(loaded.Track(t).size(), was[t].size()) << t;
        for (size_t i = 0; i < loaded.Track(t).size(); ++i) {
            EXPECT_EQ(loaded.Track(t)[i]->StartTime, was[t][i].first);
            EXPECT_EQ(loaded.Track(t)[i]->FileName, was[t][i].second);
        }
    }
    // Each kind's own data must survive: the first animation keeps its poem data with speed 77 and
    // no fly bitmap, the second keeps a fly bitmap, the two music tracks differ in OkType, and the
    // second picture item is an exchange of family 1.
    const auto& poem = static_cast<TTaloIAnimate&>(*loaded.Track(3)[0]);
    ASSERT_TRUE(poem.PoemData);
    EXPECT_EQ(poem.PoemData->Speed, 77);
    EXPECT_FALSE(poem.FlyBmpData);
    EXPECT_TRUE(static_cast<TTaloIAnimate&>(*loaded.Track(3)[1]).FlyBmpData);
    EXPECT_TRUE(static_cast<TTaloIMusic&>(*loaded.Track(1)[0]).OkType);
    EXPECT_FALSE(static_cast<TTaloIMusic&>(*loaded.Track(2)[0]).OkType);
    const auto* exchange = dynamic_cast<TTaloIExchange*>(loaded.Track(0)[1].get());
    ASSERT_NE(exchange, nullptr);
    ASSERT_NE(exchange->GetParameter(), nullptr);
    EXPECT_EQ(exchange->GetParameter()->Family, 1);

    // Saving the loaded program must give a byte-identical file, which shows that the load
    // restores everything the save writes. std::mismatch reports the first differing byte.
    ASSERT_TRUE(TaloProject::SaveProject(loaded, project));
    const std::vector<uint8_t> second = ReadAll(project);
    ASSERT_EQ(second.size(), first.size());
    const auto diff = std::mismatch(first.begin(), first.end(), second.begin());
    EXPECT_EQ(diff.first, first.end()) << "first difference at byte " << diff.first - first.begin();
}

TEST_F(ProjectFile, APictureWhoseComposedFileIsGoneIsSavedWhole) {
    // With automatic exchanges off, the drop adds only the picture, so the track holds one item.
    TaloPublic::AutoAddExchange = false;
    timeline.AddToTrack1(0, files.Picture("a.bmp") + "\r\n");
    ASSERT_EQ(timeline.Track(0).size(), 1u);
    const auto& photo = static_cast<TTaloIPhoto&>(*timeline.Track(0)[0]);
    // The composed bitmap is copied before its file is removed, so the save has to write the
    // picture from memory. After the load, the recreated file must hold the same bitmap.
    const talo::TBitmap composed = photo.Picture;
    fs::remove(photo.ComposedFile); // the temporary folder was emptied
    ASSERT_TRUE(TaloProject::SaveProject(timeline, project));

    ASSERT_TRUE(TaloProject::LoadProject(timeline, project, true));
    ASSERT_EQ(timeline.Track(0).size(), 1u);
    const auto& reopened = static_cast<TTaloIPhoto&>(*timeline.Track(0)[0]);
    talo::TBitmap stored;
    ASSERT_TRUE(ZonFiles::LoadBmpFile(reopened.ComposedFile, stored));
    EXPECT_EQ(stored, composed);
}

TEST_F(ProjectFile, SizeQuestion) {
    TaloPublic::AutoAddExchange = false;
    timeline.AddToTrack1(0, files.Picture("a.bmp") + "\r\n");
    // The output size then changes to 720 × 576, so each load below meets a size that differs from
    // the one saved.
    ASSERT_TRUE(TaloProject::SaveProject(timeline, project)); // at 352 × 288 × 25
    TaloPublic::AviFrameWidth = 720;
    TaloPublic::AviFrameHeight = 576;
    const std::string question = "这个节目的规格为：352/288/25\r\n要将其规格转变为：720/576/25吗？"
                                 "\r\n这可能用点时间，如果不转换可能影响制作的清晰度。";
    const struct {
        bool interactive;
        std::optional<TPromptAnswer> answer;
        bool loaded;
        int pictureWidth;
    } cases[] = {
        {true, TPromptAnswer::Yes, true, 720},
        {true, TPromptAnswer::No, true, 352},
        {true, TPromptAnswer::Cancel, false, 0},
        {false, std::nullopt, true, 720},
    };
    // Yes converts the picture to 720 wide and No keeps 352. Cancel refuses the load and leaves
    // the shown program alone. A batch load converts without asking.
    for (const auto& c : cases) {
        talo::TScriptedPrompts asked;
        // Each case installs its own prompts over the fixture's, so `asked` records only this
        // load's question.
        talo::TScopedPrompts use(asked);
        // The batch case scripts no answer, because no question is expected.
        if (c.answer) asked.Answer(*c.answer);
        TTaloProgramImage shown{800, 200};
        // The music item shows whether a refused load left the program untouched.
        shown.AddBackgroundMusic(0, files.Music("kept.mp3") + "\r\n");
        EXPECT_EQ(TaloProject::LoadProject(shown, project, c.interactive), c.loaded);
        EXPECT_EQ(asked.Texts(),
                  c.interactive ? std::vector<std::string>{question} : std::vector<std::string>{});
        if (!c.loaded) {
            EXPECT_EQ(shown.Track(1).size(), 1u) << "Cancel keeps the program shown";
            EXPECT_TRUE(shown.Track(0).empty());
            continue;
        }
        ASSERT_EQ(shown.Track(0).size(), 1u);
        EXPECT_EQ(static_cast<TTaloIPhoto&>(*shown.Track(0)[0]).Picture.Width(), c.pictureWidth);
    }
}

TEST_F(ProjectFile, WrongKindOfFileIsRefused) {
    timeline.AddBackgroundMusic(0, files.Music("kept.mp3") + "\r\n");
    const std::string other = files.Picture("not-a-project.kv4");
    // A file that is not a project is refused both ways, but only the interactive load shows the
    // format message, and the shown program keeps its music.
    EXPECT_FALSE(TaloProject::LoadProject(timeline, other, false));
    EXPECT_TRUE(prompts.Texts().empty()) << "batch loading shows nothing";
    EXPECT_FALSE(TaloProject::LoadProject(timeline, other, true));
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"这个格式不对，不能打开"});
    EXPECT_EQ(timeline.Track(1).size(), 1u);
    EXPECT_FALSE(TaloProject::LoadProject(timeline, files.folder / "missing.kv4", true));
    EXPECT_EQ(prompts.Texts().size(), 1u) << "a missing file is not a wrong format";
}

TEST_F(ProjectFile, OlderVersionTellsItsNoticeAndLoads) {
    const std::string notice = "旧版本的说明";
    // The last two integers after the head, 1000 and 20000, come back as the range start and end.
    const auto bytes =
        ProjectHead("Version4.0", talo::Utf8ToGbk(notice), "C:\\Kavo\\", "C:\\show.kv4")
            .U8(1)
            .I16(0)
            .U8(0)
            .U8(1)
            .I16(0)
            .U8(0)
            .I32(1000)
            .I32(20000)
            .Bytes();
    WriteAll(project, bytes);
    // With questions the notice is shown; without (a batch) it is only logged.
    for (const bool interactive : {true, false}) {
        talo::TScriptedPrompts asked;
        talo::TScopedPrompts use(asked);
        ASSERT_TRUE(TaloProject::LoadProject(timeline, project, interactive));
        EXPECT_EQ(asked.Texts(),
                  interactive ? std::vector<std::string>{notice} : std::vector<std::string>{});
        // The head's version and saved path are kept in globals whether or not the notice is
        // shown.
        EXPECT_EQ(TaloPublic::FileVersion, "Version4.0");
        EXPECT_EQ(TaloPublic::SavedFilePath, "C:\\show.kv4");
        EXPECT_EQ(timeline.GetRangeStart(), 1000);
        EXPECT_EQ(timeline.GetRangeEnd(), 20000);
    }
}

TEST_F(ProjectFile, ProjectMadeOnWindowsFindsItsMovedMedia) {
    // The project and its media were in D:\Shows\Summer; they are now in <tmp>/copy/Summer,
    // with the media folder's name in other letter case.
    TTaloProgramImage made{800, 200};
    made.AddBackgroundMusic(0, files.Music("song.mp3") + "\r\n");
    // The Windows path is set after adding the item, so the body records a location that does not
    // exist here.
    made.Track(1)[0]->FileName = "D:\\Shows\\Summer\\Media\\song.mp3";
    ZonFiles::TMemoryStream body;
    ASSERT_TRUE(made.SaveToStream(body));
    auto bytes =
        ProjectHead("Version4.0E", "", "C:\\Program Files\\Kavo\\", "D:\\Shows\\Summer\\summer.kv4")
            .Raw(body.Bytes())
            .Bytes();
    const std::string folder = files.folder / "copy/Summer";
    fs::create_directories(folder + "/media");
    fs::copy_file(files.folder / "song.mp3", folder + "/media/song.mp3");
    WriteAll(folder + "/summer.kv4", bytes);

    // The load finds the media from the project's new place, matching "Media" to "media" despite
    // the letter case.
    ASSERT_TRUE(TaloProject::LoadProject(timeline, folder + "/summer.kv4", true));
    ASSERT_EQ(timeline.Track(1).size(), 1u);
    // Both paths are made canonical, because the load may spell the same file differently.
    EXPECT_EQ(fs::canonical(timeline.Track(1)[0]->FileName),
              fs::canonical(folder + "/media/song.mp3"));
    // LoadedFilePath holds where the project was read from, not the path saved in its head.
    EXPECT_EQ(TaloPublic::LoadedFilePath, folder + "/summer.kv4");
}

TEST_F(ProjectFile, EveryTruncationFailsCleanly) {
    TaloPublic::AviFrameWidth = 40;
    TaloPublic::AviFrameHeight = 30;
    TTaloProgramImage made{800, 200};
    timelinefixtures::BuildFullProgram(files, made);
    const std::string good = files.folder / "good.kv4";
    ASSERT_TRUE(TaloProject::SaveProject(made, good));
    const std::vector<uint8_t> bytes = ReadAll(good);

    timeline.AddBackgroundMusic(0, files.Music("kept.mp3") + "\r\n");
    TaloPublic::SavedFilePath = "before";
    const std::string cut = files.folder / "cut.kv4";
    // Every prefix of the header and of the end, some of the middle (every prefix of the
    // tracks is read in the timeline's own test).
    for (size_t n = 0; n < bytes.size(); n += (n < 300 || n + 300 > bytes.size() ? 1 : 29)) {
        WriteAll(cut, {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)});
        ASSERT_FALSE(TaloProject::LoadProject(timeline, cut, false)) << n;
        // Every failed load must leave the shown program, its modified flag and SavedFilePath as
        // they were.
        ASSERT_EQ(timeline.Track(1).size(), 1u) << n;
        ASSERT_TRUE(timeline.Track(0).empty()) << n;
        ASSERT_TRUE(timeline.IsModified()) << n;
        ASSERT_EQ(TaloPublic::SavedFilePath, "before") << n;
    }
    EXPECT_TRUE(prompts.Texts().empty()) << "batch loading only logs";

    // An interactive load of a file cut short shows the format message, and the good file still
    // loads afterwards.
    WriteAll(cut, {bytes.begin(), bytes.end() - 3});
    EXPECT_FALSE(TaloProject::LoadProject(timeline, cut, true));
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"这个格式不对，不能打开"});
    EXPECT_TRUE(TaloProject::LoadProject(timeline, good, true));
}

TEST_F(ProjectFile, FailedSaveKeepsTheOldFileAndTheModifiedState) {
    timeline.AddBackgroundMusic(0, files.Music("song.mp3") + "\r\n");
    ASSERT_TRUE(TaloProject::SaveProject(timeline, project));
    const std::vector<uint8_t> saved = ReadAll(project);

    // A folder that cannot hold the file.
    std::ofstream(files.folder / "plain.txt") << "x";
    // This path lies under a regular file, so no file can be created there.
    const std::string nowhere = files.folder / "plain.txt/show.kv4";
    timeline.Remeasure();
    EXPECT_FALSE(TaloProject::SaveProject(timeline, nowhere));
    // The message names the path that could not be created.
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"无法建立文件：" + nowhere});
    EXPECT_TRUE(timeline.IsModified());

    // A write that fails after the file was created: the old project stays as it was.
    timeline.Track(1)[0]->Caption = std::string(40000, 'c');
    EXPECT_FALSE(TaloProject::SaveProject(timeline, project));
    EXPECT_EQ(prompts.Texts().size(), 2u);
    EXPECT_TRUE(timeline.IsModified());
    EXPECT_EQ(ReadAll(project), saved);
    for (const auto& entry : fs::directory_iterator(files.folder / ""))
        EXPECT_EQ(entry.path().filename().string().find("show.kv4."), std::string::npos)
            << "no temporary file is left";
}

TEST_F(ProjectFile, NamesRoundTripAsTheyAreOnDisk) {
    // Names as the browser lists them, the bytes on disk: GBK bytes that are not UTF-8 (a song
    // and a photo copied from an older system) and a name holding a backslash.
    TaloPublic::AutoAddExchange = false;
    const std::string gbkSong = files.Music("\xB8\xE8\xC7\xFA.mp3");    // "歌曲" in GBK
    const std::string gbkPhoto = files.Picture("\xD5\xD5\xC6\xAC.bmp"); // "照片" in GBK
    const std::string slashSong = files.Music("a\\b.mp3");
    // Each drop lands 5 pixels inside track 1, 2 or 3, filling Track(0), Track(1) and Track(2).
    timeline.DragDrop(0, timeline.Tracks.Track1Top + 5, gbkPhoto + "\r\n");
    timeline.DragDrop(0, Track2Y(), gbkSong + "\r\n");
    timeline.DragDrop(0, timeline.Tracks.Track3Top + 5, slashSong + "\r\n");
    EXPECT_TRUE(prompts.Texts().empty());
    const std::vector<std::string> added = {gbkPhoto, gbkSong, slashSong};
    for (int t = 0; t < 3; ++t) {
        ASSERT_EQ(timeline.Track(t).size(), 1u) << "track " << t + 1;
        // Names are kept as the bytes given, not converted.
        EXPECT_EQ(timeline.Track(t)[0]->FileName, added[size_t(t)]);
    }
    ASSERT_TRUE(TaloProject::SaveProject(timeline, project));

    TTaloProgramImage reopened{800, 200};
    // A fresh timeline must read back each name byte for byte, with nothing asked.
    ASSERT_TRUE(TaloProject::LoadProject(reopened, project, true));
    for (int t = 0; t < 3; ++t) {
        ASSERT_EQ(reopened.Track(t).size(), 1u) << "track " << t + 1;
        EXPECT_EQ(reopened.Track(t)[0]->FileName, added[size_t(t)]) << "track " << t + 1;
    }
    EXPECT_TRUE(prompts.Texts().empty());
}

TEST_F(ProjectFile, ANameTheFileCannotHoldIsToldWhenDropped) {
    const std::string unstorable = files.Music("\xFF\xFE.mp3"); // neither UTF-8 nor GBK
    const std::string song = files.Music("song.mp3");
    // The name that cannot be stored is reported after UnstorableNamesText, and only the other
    // song is added.
    timeline.DragDrop(0, Track2Y(), unstorable + "\r\n" + song + "\r\n");
    EXPECT_EQ(prompts.Texts(),
              std::vector<std::string>{UnstorableNamesText + ("\r\n" + unstorable)});
    ASSERT_EQ(timeline.Track(1).size(), 1u);
    EXPECT_EQ(timeline.Track(1)[0]->FileName, song);
}

TEST_F(ProjectFile, AProjectNamedAtTheFolderLimitSaves) {
    // The longest name the folder takes, mostly of three-byte characters.
    const size_t limit = talo::NameLimitBeside(project);
    std::string name;
    // Each "节" is three bytes, and the loop adds one while there is room for it and ".kv4". If the
    // limit were 255, the loop would stop at 249 bytes (83 characters), the padding would be 2
    // 'x', and the total would be 2 + 249 + 4 = 255.
    while (name.size() + 3 + 4 <= limit)
        name += "节";
    name = std::string(limit - 4 - name.size(), 'x') + name + ".kv4";
    ASSERT_EQ(name.size(), limit);
    const std::string longest = files.folder / name;
    timeline.AddBackgroundMusic(0, files.Music("song.mp3") + "\r\n");
    ASSERT_TRUE(TaloProject::SaveProject(timeline, longest));
    EXPECT_TRUE(prompts.Texts().empty());
    TTaloProgramImage reopened{800, 200};
    ASSERT_TRUE(TaloProject::LoadProject(reopened, longest, true));
    EXPECT_EQ(reopened.Track(1).size(), 1u);
    // Neither the save nor the load may leave a temporary file beside a name this long.
    for (const auto& entry : fs::directory_iterator(files.folder / ""))
        EXPECT_FALSE(talo::IsTemporaryName(entry.path().filename().string()))
            << "no temporary file is left";
}

} // namespace
