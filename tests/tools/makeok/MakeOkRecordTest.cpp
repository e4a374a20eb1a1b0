// The timing tool end to end with the media library: a tone file plays through SDL's disk
// driver, keys tapped on the lyric memo are marked at the player's rising position, and a
// recording over the music captures the disk driver's input (a tone of its own) as MPEG audio.
// SDL's driver is chosen before sound starts: under ctest every test case is a process of its own.
#include "TaloOPENFILS.h"

#include "FileDialogs.h"
#include "MediaFixtures.h"
#include "Paths.h"
#include "Prompt.h"
#include "ScopedRegistry.h"
#include "TempFolder.h"
#include "TestApp.h"
#include "TestWait.h"
#include "ToneFixtures.h"
#include "VideoFixtures.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

class MakeOkEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        testapp::EnsureApp();
        std::filesystem::create_directories(folder + "prog");
        talo::SetProgramFolder(folder + "prog/");
        // One second of a 440 Hz tone as the microphone hears it, then the driver's silence.
        std::ofstream(folder + "microphone.raw", std::ios::binary)
            << fixtures::RawToneBytes(440, 44100);
        ::setenv("SDL_DISKAUDIOFILEIN", (folder + "microphone.raw").c_str(), 1);
        ::setenv("SDL_DISKAUDIOFILE", (folder + "speaker.raw").c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        fixtures::WriteToneWav(folder + "song.wav", 4000, 660);
    }
    void TearDown() override { talo::SetProgramFolder(""); }

    testsupport::TTempFolder temp{"makeok-e2e"};
    std::string folder = temp.Prefix();
    testsupport::TScopedRegistry registry{folder + "store.json"};
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts scopedPrompts{prompts};
};

TEST_F(MakeOkEndToEnd, MarksFollowThePlayerAndARecordingHoldsTheMicrophone) {
    std::string recordFile = folder + "take.Mp3";
    talo::TScopedFileDialogs dialogs([&](TFileDialogSpec& spec) {
        spec.FileName = recordFile;
        return true;
    });
    TFormOpenFiles form;
    form.show();
    form.SetDirectory(folder);
    ASSERT_TRUE(form.SelectFile("song.wav"));
    ASSERT_TRUE(form.SpeedButtonPlay->isEnabled()) << "the library opened the song";
    form.MemoSong->setPlainText("abcdefghij");

    form.BitBtnResetKey->click();
    ASSERT_TRUE(form.Timing());
    // Each key goes down once the song has played on past the last mark, however slowly a
    // loaded machine plays it.
    auto playedPast = [&](int32_t position) {
        return QTest::qWaitFor([&] { return form.Player().GetPosition() > position; },
                               testwait::kDeadline.count());
    };
    std::vector<int32_t> positions;
    int32_t last = 0;
    for (int tap = 0; tap < 4; ++tap) {
        ASSERT_TRUE(playedPast(last + 50)) << tap;
        QTest::keyPress(form.MemoSong, Qt::Key_2);
        ASSERT_TRUE(playedPast(form.Model().LowerMarks.back().Time + 20)) << tap;
        QTest::keyRelease(form.MemoSong, Qt::Key_2);
        positions.push_back(form.Player().GetPosition());
        last = form.Model().LowerMarks.back().Time;
    }
    form.BitBtnResetKey->click();
    ASSERT_FALSE(form.Timing());

    const std::vector<TTaloOkMark>& marks = form.Model().LowerMarks;
    ASSERT_EQ(marks.size(), 8u);
    // Every mark is the player's position when its key moved: past the previous one, and not
    // beyond where the player was just after.
    EXPECT_GT(marks.front().Time, 50);
    for (size_t i = 1; i < marks.size(); ++i)
        EXPECT_GT(marks[i].Time, marks[i - 1].Time) << i;
    for (size_t tap = 0; tap < positions.size(); ++tap)
        EXPECT_LE(marks[2 * tap + 1].Time, positions[tap]) << tap;

    form.BitBtnSetRecord->click();
    EXPECT_EQ(form.EditRecordFile->text().toStdString(), recordFile);
    form.BitBtnStartRecord->click();
    ASSERT_TRUE(form.Recorder().Recording) << testing::PrintToString(prompts.Texts());
    EXPECT_TRUE(form.Player().IsPlaying()) << "the accompaniment plays along";
    // 0.6 s of sound at the default bit rate: the whole tone and some of the silence after it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            std::error_code error;
            return std::filesystem::file_size(recordFile, error) >= 224000 / 8 * 6 / 10 && !error;
        },
        testwait::kDeadline.count()));
    form.BitBtnStartRecord->click();
    EXPECT_FALSE(form.Recorder().Recording);

    const std::vector<int16_t> sound = fixtures::DecodeSound(recordFile);
    EXPECT_GT(sound.size() / 2, 44100u / 4);
    EXPECT_GT(fixtures::ToneLevel(sound, 440, 100, 300), 0.3);
    EXPECT_TRUE(prompts.Texts().empty()) << prompts.Texts().front();
    form.BitBtnSave->setEnabled(false); // nothing to ask when the test ends
}

// A termination signal (a logout, `kill`) during a recording finishes the recording before the
// window asks about unsaved lyrics, so the file is whole however the question is answered; with
// nothing to ask, the window closes and the program ends.
TEST_F(MakeOkEndToEnd, ATerminationSignalFinishesTheRecordingAndClosesAsTheCloseButtonDoes) {
    std::string recordFile = folder + "take.Mp3";
    talo::TScopedFileDialogs dialogs([&](TFileDialogSpec& spec) {
        spec.FileName = recordFile;
        return true;
    });
    TFormOpenFiles form;
    form.show();
    form.EndOnTerminationSignals();
    form.SetDirectory(folder);
    ASSERT_TRUE(form.SelectFile("song.wav"));
    form.MemoSong->setPlainText("abcdefghij");
    ASSERT_TRUE(form.BitBtnSave->isEnabled()) << "the lyrics are not saved";
    form.BitBtnSetRecord->click();
    form.BitBtnStartRecord->click();
    ASSERT_TRUE(form.Recorder().Recording) << testing::PrintToString(prompts.Texts());
    ASSERT_TRUE(testwait::WaitForFileBytes(recordFile, 224000 / 8 * 6 / 10));

    prompts.Answer(talo::TPromptAnswer::Cancel); // the lyrics are kept open
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !prompts.Requests().empty(); }, testwait::kDeadline.count()));
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{TaloMakeOkText::AskSave});
    EXPECT_FALSE(form.Recorder().Recording) << "finished before the question";
    EXPECT_EQ(form.BitBtnStartRecord->text().toStdString(), TaloMakeOkText::StartRecord);
    EXPECT_TRUE(form.isVisible());
    const std::vector<int16_t> sound = fixtures::DecodeSound(recordFile);
    EXPECT_GT(sound.size() / 2, 44100u / 4);
    EXPECT_GT(fixtures::ToneLevel(sound, 440, 100, 300), 0.3);

    form.BitBtnSave->setEnabled(false); // saved since
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, testwait::kDeadline.count()));
    EXPECT_FALSE(form.Player().IsPlaying());
    EXPECT_EQ(prompts.Requests().size(), 1u);
}

} // namespace
