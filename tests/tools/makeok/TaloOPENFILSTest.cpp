// The timing tool's window with scripted prompts and file dialogs over a fake music library:
// what is saved, when the window stays open, what timing locks, the random pick, the messages
// where the tool would otherwise stay silent, and the fine-tune grid.
#include "TaloOPENFILS.h"
#include "TalookMicroSet.h"

#include "FileDialogs.h"
#include "MediaFixtures.h"
#include "Paths.h"
#include "Prompt.h"
#include "ScopedRegistry.h"
#include "TaloPublic.h"
#include "TempFolder.h"
#include "TestApp.h"
#include "TestWait.h"
#include "TextCodec.h"
#include "VideoFixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace {

namespace Text = TaloMakeOkText;
using Marks = std::vector<TTaloOkMark>;

// A preview player and recorder that answer as the test says; the position is the test's clock.
struct TFakeLibrary {
    // SetUp sets both flags back to true, so a test that makes Begin or Record fail does not
    // affect the next test.
    static inline bool opens = true, records = true;
    // Position returns `position`, so a test sets it before each key event to choose the time of
    // the mark that event makes. `state` holds the last command, and End sets it back to 0.
    static inline int32_t position = 0, state = 0;
    // Every opened song reports a length of 3000 ms, the same as the tone SetUp writes. Opening
    // succeeds only while `opens` is true.
    static TaloBool Begin(int32_t, const char*, int32_t* length, int32_t*) {
        *length = 3000;
        return opens;
    }
    // The comma operator sets the state to 0 and then returns 1.
    static TaloBool End(int32_t) { return state = 0, 1; }
    // Seek moves the clock itself, so a seek made by the form shows up in the times of later
    // marks.
    static TaloBool Seek(int32_t, int32_t ms) { return position = ms, 1; }
    static int32_t Position(int32_t) { return position; }
    static TaloBool Command(int32_t, int32_t command) { return state = command, 1; }
    static int32_t State(int32_t) { return state; }
    static TaloBool Record(const char*, int32_t, int32_t, int32_t, int32_t, int32_t) {
        return records;
    }
    static TaloBool StopRecord() { return 1; }
    // The initialiser is positional, so these pointers must stay in the field order of
    // TTaloMusicLibrary.
    static constexpr TTaloMusicLibrary kLibrary{Begin,   End,   Seek,   Position,
                                                Command, State, Record, StopRecord};
};

class MakeOkForm : public ::testing::Test {
protected:
    // The application must exist before any widget is made, and the library must be installed
    // before Form() builds a window that can open music. The song written here is the one
    // FormWithSong selects.
    void SetUp() override {
        testapp::EnsureApp();
        TFakeLibrary::opens = TFakeLibrary::records = true;
        TFakeLibrary::position = TFakeLibrary::state = 0;
        SetMusicLibrary(&TFakeLibrary::kLibrary);
        std::filesystem::create_directories(folder + "prog");
        talo::SetProgramFolder(folder + "prog/");
        std::filesystem::create_directories(songs);
        fixtures::WriteToneWav(songs + "song.wav", 3000);
    }
    // The form is destroyed while the library is still installed. The program folder is then
    // cleared for the next test.
    void TearDown() override {
        form.reset();
        SetMusicLibrary(nullptr);
        talo::SetProgramFolder("");
    }

    // The window is built on first use, shown and pointed at the songs folder. Tests that loop
    // call form.reset() so the next call builds a new window.
    TFormOpenFiles& Form() {
        if (!form) {
            form = std::make_unique<TFormOpenFiles>();
            form->show();
            form->SetDirectory(songs);
        }
        return *form;
    }
    // EXPECT rather than ASSERT, so a failed selection is reported but the test still gets the
    // form.
    TFormOpenFiles& FormWithSong() {
        TFormOpenFiles& f = Form();
        EXPECT_TRUE(f.SelectFile("song.wav"));
        return f;
    }
    // Taps a key on the memo: down at `down` ms of the song, up at `up`.
    void Tap(int key, int32_t down, int32_t up, Qt::KeyboardModifiers modifiers = {}) {
        // The position is set before the press and again before the release, so the two marks made
        // by one key get the times `down` and `up`.
        TFakeLibrary::position = down;
        QTest::keyPress(form->MemoSong, Qt::Key(key), modifiers);
        TFakeLibrary::position = up;
        QTest::keyRelease(form->MemoSong, Qt::Key(key), modifiers);
    }
    // The file dialogs answer from a queue: a file name, or nullopt for Cancel.
    std::deque<std::optional<std::string>> dialogAnswers;
    // Every dialog request is recorded, even one with no queued answer, so tests can check the
    // proposed file name and title.
    std::vector<TFileDialogSpec> dialogs;
    // When the queue is empty the answer is Cancel. A nullopt also cancels and leaves FileName as
    // the form proposed it. A string replaces FileName and accepts.
    talo::TScopedFileDialogs scopedDialogs{[this](TFileDialogSpec& spec) {
        dialogs.push_back(spec);
        if (dialogAnswers.empty()) return false;
        const std::optional<std::string> answer = dialogAnswers.front();
        dialogAnswers.pop_front();
        if (answer) spec.FileName = *answer;
        return answer.has_value();
    }};
    talo::TScriptedPrompts prompts;
    // Members are initialised in declaration order: the prompts exist before they are installed,
    // and `temp` comes before `folder`, which comes before `registry` and `songs`.
    talo::TScopedPrompts scopedPrompts{prompts};
    testsupport::TTempFolder temp{"makeok-form"};
    std::string folder = temp.Prefix();
    // Settings are kept in a store inside the temporary folder.
    testsupport::TScopedRegistry registry{folder + "store.json"};
    std::string songs = folder + "songs/";
    // `form` is declared last, so it is destroyed before the dialog and prompt hooks it might use.
    std::unique_ptr<TFormOpenFiles> form;
};

// The lines read back are discarded. On a failed load the path is reported and an empty model is
// returned.
TTaloOkDemoer ReadBack(const std::string& path) {
    TTaloOkDemoer model;
    std::vector<std::string> lines;
    EXPECT_TRUE(model.LoadFromFile(path, &lines)) << path;
    return model;
}

// Key '1' down at 100 and up at 200 marks the upper line at byte 0 and then at byte 2, one
// two-byte character. Editing the text afterwards must still count as a change to save.
TEST_F(MakeOkForm, ATypoFixedAfterTimingIsSaved) {
    TFormOpenFiles& f = FormWithSong();
    f.MemoSong->setPlainText(QString::fromUtf8(",我们爱歌\n大家唱"));
    // The first click starts timing and the second click stops it.
    f.BitBtnResetKey->click();
    ASSERT_TRUE(f.Timing());
    Tap('1', 100, 200);
    f.BitBtnResetKey->click();
    ASSERT_FALSE(f.Timing());
    f.MemoSong->setPlainText(QString::fromUtf8(",我们爱唱\n大家唱"));

    dialogAnswers.push_back(songs + "song.Vok");
    // The one prompt asks whether to save text that was edited after it was timed.
    prompts.Answer(talo::TPromptAnswer::Yes); // save although the timing may no longer fit
    f.BitBtnSave->click();
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{Text::TimingMayNotFit});
    EXPECT_EQ(dialogs.back().FileName, songs + "song.Vok"); // proposed beside the song
    EXPECT_EQ(dialogs.back().Title, Text::SaveTitle);
    const TTaloOkDemoer saved = ReadBack(songs + "song.Vok");
    // The saved text has CRLF line ends, a CRLF after the last line, and the edited character.
    EXPECT_EQ(talo::GbkOnlyToUtf8(saved.Text), ",我们爱唱\r\n大家唱\r\n");
    EXPECT_EQ(saved.UpperMarks, (Marks{{100, 0, 0}, {200, 0, 2}}));
    // A successful save leaves nothing unsaved, so the button is disabled again.
    EXPECT_FALSE(f.BitBtnSave->isEnabled());
}

TEST_F(MakeOkForm, UntimedLyricsAreSavedWithTheirText) {
    TFormOpenFiles& f = Form();
    EXPECT_FALSE(f.BitBtnSave->isEnabled());
    f.MemoSong->setPlainText(QString::fromUtf8(":歌名\n,上行\n下行"));
    // No song is selected, so only the text edit can have enabled saving.
    EXPECT_TRUE(f.BitBtnSave->isEnabled()); // an edit is worth saving
    dialogAnswers.push_back(songs + "lyrics.Vok");
    f.BitBtnSave->click();
    // Untimed text saves without any prompt about the timing.
    EXPECT_TRUE(prompts.Texts().empty());
    const TTaloOkDemoer saved = ReadBack(songs + "lyrics.Vok");
    EXPECT_EQ(talo::GbkOnlyToUtf8(saved.Text), ":歌名\r\n,上行\r\n下行\r\n");
    EXPECT_TRUE(saved.UpperMarks.empty());
    EXPECT_EQ(saved.TitleFont.Size, 72); // the title panel's 96 pixels
    EXPECT_EQ(saved.TagColor, 0x00FFFFu);
}

// In every case the close is refused and the edit remains unsaved. After the loop, the answer No
// shows that discarding closes the window.
TEST_F(MakeOkForm, TheWindowStaysOpenWhenTheLyricsAreNotSaved) {
    std::ofstream(songs + "plain") << "a file, not a folder";
    const struct {
        const char* name;
        std::optional<std::string> file; // what the save dialog answers
        bool asksForFile;
        std::vector<std::string> messages;
    } cases[] = {
        {"cancel", {}, false, {Text::AskSave}},
        {"save dialog cancelled", std::nullopt, true, {Text::AskSave}},
        {"a path under a plain file",
         songs + "plain/x.Vok",
         true,
         {Text::AskSave, Text::SaveFailed + songs + "plain/x.Vok"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh window and a fresh prompt script.
        form.reset();
        prompts = {};
        TFormOpenFiles& f = Form();
        f.MemoSong->setPlainText("abc");
        // Yes leads to the save dialog. Cancel ends the close without asking for a file, so in
        // that case no answer is queued.
        prompts.Answer(c.asksForFile ? talo::TPromptAnswer::Yes : talo::TPromptAnswer::Cancel);
        if (c.asksForFile) dialogAnswers.push_back(c.file);
        EXPECT_FALSE(f.close());
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.BitBtnSave->isEnabled());
        EXPECT_EQ(prompts.Texts(), c.messages);
        // An empty queue shows that the save dialog was asked exactly when it was expected.
        EXPECT_TRUE(dialogAnswers.empty());
    }
    // No closes without saving.
    prompts.Answer(talo::TPromptAnswer::No);
    EXPECT_TRUE(form->close());
}

// Ends the modal dialog that the next event-loop pass finds open with OK or Cancel.
void AnswerNextDialog(bool ok) {
    // The timer fires inside the modal dialog's own event loop, which is started by trigger()
    // below. A failed ASSERT returns only from this lambda.
    QTimer::singleShot(0, [ok] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ok ? dialog->accept() : dialog->reject();
    });
}

// Each menu action is reached through a pointer to a member. Each is run twice, cancelled and then
// accepted.
TEST_F(MakeOkForm, OnlyAConfirmedFontOrColourIsAChangeToSave) {
    const struct {
        const char* item;
        QAction* TFormOpenFiles::*action;
    } items[] = {{"N1", &TFormOpenFiles::N1},
                 {"N6", &TFormOpenFiles::N6},
                 {"N2", &TFormOpenFiles::N2},
                 {"N4", &TFormOpenFiles::N4},
                 {"N5", &TFormOpenFiles::N5}};
    for (const auto& item : items)
        for (const bool ok : {false, true}) {
            SCOPED_TRACE(testing::Message() << item.item << (ok ? " OK" : " cancelled"));
            form.reset();
            prompts = {};
            TFormOpenFiles& f = Form(); // no lyrics loaded
            f.BitBtnColor->click();
            // The menu the colour button opened is hidden before the action is triggered directly.
            f.PopupMenu1->hide();
            EXPECT_FALSE(f.BitBtnSave->isEnabled());
            // The tool's own font and colour dialogs, answered as the user would.
            AnswerNextDialog(ok);
            (f.*item.action)->trigger();
            // Only an accepted dialog counts as a change.
            EXPECT_EQ(f.BitBtnSave->isEnabled(), ok);
            prompts.Answer(talo::TPromptAnswer::No);
            // The prompt is answered No, so the window closes in both cases. The prompt appears
            // only after an accepted dialog.
            f.BitBtnOK->click(); // 完成
            EXPECT_FALSE(f.isVisible());
            EXPECT_EQ(prompts.Texts(),
                      ok ? std::vector<std::string>{Text::AskSave} : std::vector<std::string>{});
        }
}

TEST_F(MakeOkForm, TimingLocksTheListsAndPause) {
    TFormOpenFiles& f = FormWithSong();
    f.MemoSong->setPlainText(",ab");
    // Pause is enabled here, so the later check shows that starting timing is what disables it.
    f.SpeedButtonPlay->click();
    EXPECT_TRUE(f.SpeedButtonPause->isEnabled());
    f.BitBtnResetKey->click();
    ASSERT_TRUE(f.Timing());
    const std::vector<QWidget*> locked = {f.FileListBox1, f.DirectoryListBox1, f.DriveComboBox1,
                                          f.FilterComboBox1, f.SpeedButtonPause};
    for (QWidget* control : locked)
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // A random pick is refused while timing, so the selected song stays the same.
    f.PanelMusicClick(); // no other song while timing
    EXPECT_EQ(f.FileListBox1->currentItem()->text(), "song.wav");
    f.BitBtnResetKey->click();
    // Stopping timing enables the lists again. Play is enabled and Pause is not checked.
    for (QWidget* control :
         std::vector<QWidget*>{f.FileListBox1, f.DirectoryListBox1, f.DriveComboBox1})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(f.SpeedButtonPlay->isEnabled());
}

// Expected lower marks: keypad 2 at 100/150 gives {100,0,0},{150,0,2}. The press at 300 gives
// {300,0,2}. Flagged repeats add nothing. The release at 400 gives {400,0,4}. The press at 500
// gives {500,0,4}. The release at 1000 is followed by a press 1 ms later, so both are dropped. The
// release at 1300 gives {1300,0,6}, and the line's end repeats that mark.
TEST_F(MakeOkForm, KeysMarkAtThePlayersPositionAndIgnoreAutoRepeat) {
    TFormOpenFiles& f = FormWithSong();
    f.MemoSong->setPlainText("abcdef");
    TFakeLibrary::position = 0;
    f.BitBtnResetKey->click();
    // A keypad digit is the top-row digit.
    Tap(Qt::Key_2, 100, 150, Qt::KeypadModifier);
    TFakeLibrary::position = 300;
    QTest::keyPress(f.MemoSong, Qt::Key_2);
    // Auto-repeat as X11 sends it: release and press pairs.
    for (int i = 0; i < 3; ++i) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_2, Qt::NoModifier, "2", true);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, "2", true);
        QApplication::sendEvent(f.MemoSong, &release);
        QApplication::sendEvent(f.MemoSong, &press);
    }
    TFakeLibrary::position = 400;
    QTest::keyRelease(f.MemoSong, Qt::Key_2);
    // Auto-repeat as X11 may also send it: release and press a millisecond apart, not flagged.
    auto send = [&](QEvent::Type type, ulong eventTime, int32_t position) {
        TFakeLibrary::position = position;
        QKeyEvent event(type, Qt::Key_2, Qt::NoModifier, "2");
        event.setTimestamp(eventTime);
        QApplication::sendEvent(f.MemoSong, &event);
    };
    send(QEvent::KeyPress, 9000, 500);
    send(QEvent::KeyRelease, 9500, 1000);
    send(QEvent::KeyPress, 9501, 1001);
    send(QEvent::KeyRelease, 9800, 1300);
    // The last release counts once no repeat can follow it.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !f.ReleaseTimer->isActive(); }, testwait::kDeadline.count()));
    // The last character sung: the line's end leaves two equal marks.
    EXPECT_EQ(f.Model().LowerMarks, (Marks{{100, 0, 0},
                                           {150, 0, 2},
                                           {300, 0, 2},
                                           {400, 0, 4},
                                           {500, 0, 4},
                                           {1300, 0, 6},
                                           {1300, 0, 6}}));
    EXPECT_EQ(f.TrackBarPos->value(), 1300);        // the track bar shows where the marks are made
    // The keys only time the lyric and never edit the text.
    EXPECT_EQ(f.MemoSong->toPlainText(), "abcdef"); // the memo took no key
}

TEST_F(MakeOkForm, TheRandomPickReachesTheLastEntryAndNothingForAnEmptyList) {
    fixtures::WriteToneWav(songs + "two.wav", 300);
    fixtures::WriteToneWav(songs + "three.wav", 300);
    TFormOpenFiles& f = Form();
    // The folder holds song.wav and the two new files.
    ASSERT_EQ(f.FileListBox1->count(), 3);
    // A fixed seed makes the picks repeatable. At most 20 picks are allowed to reach row 2, the
    // last of three.
    TaloPublic::RandSeed = 34;
    bool last = false;
    for (int i = 0; i < 20 && !last; ++i) {
        f.PanelMusicClick();
        last = f.FileListBox1->currentRow() == 2;
    }
    EXPECT_TRUE(last);

    std::filesystem::create_directories(songs + "empty");
    f.SetDirectory(songs + "empty");
    ASSERT_EQ(f.FileListBox1->count(), 0);
    // With an empty list the pick selects nothing and the row stays at -1.
    f.PanelMusicClick();
    EXPECT_EQ(f.FileListBox1->currentRow(), -1);
}

TEST_F(MakeOkForm, FailuresThatWouldBeSilentGetAMessage) {
    TFormOpenFiles& f = Form();
    f.MemoSong->setPlainText(",ab");
    // No song is open, so timing does not start and the NoMusic prompt appears.
    f.BitBtnResetKey->click(); // no music: every mark would be at 0
    EXPECT_FALSE(f.Timing());
    f.BitBtnStartRecord->click(); // no record file chosen yet
    EXPECT_EQ(f.BitBtnStartRecord->text().toStdString(), Text::StartRecord);
    // With the player refusing, selecting a song adds MusicRefused with its path and leaves Play
    // disabled.
    TFakeLibrary::opens = false;
    f.SelectFile("song.wav");
    EXPECT_FALSE(f.SpeedButtonPlay->isEnabled());
    TFakeLibrary::records = false;
    dialogAnswers.push_back(songs + "take.Mp3");
    f.BitBtnSetRecord->click();
    // The record file comes from the queued answer of the save dialog.
    EXPECT_EQ(f.EditRecordFile->text().toStdString(), songs + "take.Mp3");
    // The recorder refuses, so RecordFailed is shown and the button keeps its start label.
    f.BitBtnStartRecord->click();
    EXPECT_EQ(f.BitBtnStartRecord->text().toStdString(), Text::StartRecord);
    // Each failure adds exactly one message, in the order the actions were taken.
    EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{Text::NoMusic, Text::NoRecordFile,
                                                         Text::MusicRefused + songs + "song.wav",
                                                         Text::RecordFailed + songs + "take.Mp3"}));
}

// The empty middle line must survive the round trip, and the upper mark at 10 ms is read back with
// the text.
TEST_F(MakeOkForm, ALyricFileFillsTheMemoWithoutLoadingMusic) {
    TTaloOkDemoer model;
    model.SetLines({talo::Utf8ToGbkOnly(",上行"), "", "ab"});
    model.UpperMarks = {{10, 0, 0}};
    ASSERT_TRUE(model.SaveToFile(songs + "lyrics.VOK"));
    TFormOpenFiles& f = Form();
    ASSERT_TRUE(f.SelectFile("lyrics.VOK"));
    EXPECT_EQ(f.MemoSong->toPlainText(), QString::fromUtf8(",上行\n\nab"));
    EXPECT_EQ(f.Model().UpperMarks, (Marks{{10, 0, 0}}));
    EXPECT_EQ(f.windowTitle().toStdString(), Text::LyricFileCaption + songs + "lyrics.VOK");
    // A lyric file is not handed to the player.
    EXPECT_FALSE(f.Player().Opened);
    EXPECT_FALSE(f.BitBtnSave->isEnabled()); // nothing to save yet
    EXPECT_TRUE(f.BitBtnResetKey->isEnabled());
}

// Valid UTF-8 is kept, a UTF-8 byte order mark is dropped, GBK bytes are converted, and plain
// ASCII passes unchanged. CRLF is kept in every case.
TEST(LyricText, ImportedTextIsUtf8WhenValidElseGbk) {
    const std::string utf8 = "歌词\r\n第二行";
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {utf8, utf8},
        {"\xEF\xBB\xBF" + utf8, utf8},
        {talo::Utf8ToGbk(utf8), utf8},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LyricTextOf(c.bytes), c.text) << c.text;
}

// Each mark gets one row: its index, its line's lyric with the singer prefix removed, its time,
// and the next mark's time in the same list. The last mark in a list ends at the length, 3000.
TEST(MicroSet, TheGridListsEveryMarkWithItsLineAndEnd) {
    testapp::EnsureApp();
    TTaloOkDemoer model;
    model.SetLines({talo::Utf8ToGbkOnly(",男:上行"), "ab"});
    model.UpperMarks = {{100, 0, 0}, {200, 0, 2}};
    model.LowerMarks = {{150, 0, 0}, {250, 7, 2}}; // the second names no line
    TFormOkMicroSet dialog;
    dialog.Memo1->setPlainText(QString::fromUtf8(",男:上行\nab")); // the lyric, not its singer
    dialog.LoadMarks(model, 3000);
    ASSERT_EQ(dialog.StringGridStates->rowCount(), 4);
    const char* rows[][4] = {{"0", "上行", "100", "200"},
                             {"1", "上行", "200", "3000"},
                             {"2", "ab", "150", "250"},
                             {"3", "", "250", "3000"}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(dialog.StringGridStates->item(row, column)->text(),
                      QString::fromUtf8(rows[row][column]))
                << row << " " << column;
    // The third row is the first lower mark.
    EXPECT_EQ(dialog.States()[2].Track, 2);
    EXPECT_EQ(dialog.StringGridStates->columnWidth(1), 45);
    // A long lyric widens its column rather than being cut short.
    model.SetLines({talo::Utf8ToGbkOnly(",月亮弯弯像小船在天上慢慢地飘"), "ab"});
    dialog.Memo1->setPlainText(QString::fromUtf8(",月亮弯弯像小船在天上慢慢地飘\nab"));
    dialog.LoadMarks(model, 3000);
    const QFontMetrics metrics(dialog.StringGridStates->font());
    EXPECT_GE(dialog.StringGridStates->columnWidth(1),
              metrics.horizontalAdvance(QString::fromUtf8("月亮弯弯像小船在天上慢慢地飘")));

    // An empty model with zero length still leaves one row in the grid.
    dialog.LoadMarks(TTaloOkDemoer(), 0);
    EXPECT_EQ(dialog.StringGridStates->rowCount(), 1);

    dialog.show();
    // Close hides the dialog.
    dialog.BitBtnClose->click();
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
