#include "DisplayFixture.h"

#include "Clock.h"
#include "TestPictures.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using talo::TPromptAnswer;

namespace {

using displayfakes::DisplayFixture;
using displayfakes::TFakeDialog;

TEST(HoltCommands, ParserTable) {
    testpictures::TTempFolder folder;
    const std::string a = folder / "a tool", b = folder / "b.txt";
    std::ofstream(a) << "x";
    std::ofstream(b) << "x";
    auto exists = [](const std::string& path) {
        return std::filesystem::exists(path) ? path : std::string();
    };
    using E = std::vector<TToolEntry>;
    const struct {
        std::string text;
        E entries;
        const char* what;
    } cases[] = {
        {"{刻盘|" + a + "}{说明|" + b + "}", E{{"刻盘", a}, {"说明", b}}, "valid entries"},
        {"{空|}{说明|" + b + "}", E{}, "an empty first path ends parsing"},
        {"{|" + a + "}{说明|" + b + "}", E{}, "an empty caption ends parsing"},
        {"{缺|/no/such/file}{说明|" + b + "}", E{{"说明", b}}, "a missing file is skipped"},
        {"}{说明|" + b + "}", E{}, "\"}\" before \"{\""},
        {"{说明|" + b + "}trailing text", E{{"说明", b}}, "trailing text"},
        {"{说明|" + b + "}trailing {", E{{"说明", b}}, "trailing \"{\" without an entry"},
        {"{说明" + b + "}", E{}, "no \"|\""},
        {"", E{}, "empty"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseHoltCommands(c.text, exists), c.entries) << c.what;
}

TEST(FileDialogs, FilterAndRecordTypeChange) {
    EXPECT_EQ(QtFilterOf("Mpeg文件|*.Mpg;*.Mpeg|Avi文件|*.Avi"),
              "Mpeg文件 (*.Mpg *.Mpeg);;Avi文件 (*.Avi)");
    TFileDialogSpec dialog;
    dialog.FileName = "/out/movie.mpg";
    dialog.FilterIndex = 2;
    TFormDisplay::SaveDialogRecordTypeChange(dialog);
    EXPECT_EQ(dialog.FileName, "/out/movie.Avi");
    dialog.FilterIndex = 1;
    TFormDisplay::SaveDialogRecordTypeChange(dialog);
    EXPECT_EQ(dialog.FileName, "/out/movie.Mpg");
}

TEST_F(DisplayFixture, StartUpLaysOutTheWindow) {
    Start();
    EXPECT_TRUE(prompts.Requests().empty());
    EXPECT_EQ(display->geometry(), QRect(0, 0, 1024, 767));
    EXPECT_EQ(display->PreviewRight, 401);
    EXPECT_EQ(display->PreviewBottom, 376);
    EXPECT_EQ(display->findChild<QWidget*>("ImagePlay")->geometry(), QRect(91, 0, 31, 21));
    EXPECT_EQ(display->ImagePlay->mapTo(display.get(), QPoint()), QPoint(340, 318));
    EXPECT_EQ(display->PanelDisplay->geometry(), QRect(26, 24, 352, 289));
    EXPECT_FALSE(display->ImageStop->isEnabled());
    EXPECT_EQ(Dx8, display->Device.get());
    EXPECT_EQ(LedDisplay, display->Led.get());
    EXPECT_EQ(PreviewImage, display->ImageDisplay);
    EXPECT_EQ(PreviewImage->size(), QSize(352, 289));
    EXPECT_NE(player, nullptr);
    EXPECT_TRUE(display->IdleTimer->isActive());
    EXPECT_FALSE(display->NCreateAnimate->isVisible());
    EXPECT_FALSE(display->NMpgMuxer->isVisible());
    // The skin covers the whole client area.
    EXPECT_EQ(display->FormImage->Width, 1024);
    display.reset();
    EXPECT_EQ(Dx8, nullptr);
    EXPECT_EQ(LedDisplay, nullptr);
    EXPECT_EQ(FormDisplay, nullptr);
}

TEST_F(DisplayFixture, NoDeviceHolderStopsTheStartUp) {
    holder = false;
    Start();
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{TaloDisplayText::NoHolder});
    EXPECT_EQ(display->IdleTimer, nullptr);
    EXPECT_EQ(player, nullptr);
    EXPECT_EQ(Dx8, nullptr);
    EXPECT_EQ(terminations, 0);
    EXPECT_FALSE(display->TerminateRequested);
}

TEST_F(DisplayFixture, AnUnusableDeviceEndsTheProgram) {
    hardware = reference = false;
    Start();
    // The holder's own two warnings come first.
    ASSERT_EQ(prompts.Texts().size(), 3u);
    EXPECT_EQ(prompts.Texts().back(), TaloDisplayText::NotReady);
    EXPECT_TRUE(display->TerminateRequested);
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(display->IdleTimer, nullptr);
    EXPECT_EQ(player, nullptr);
    EXPECT_EQ(Dx8, nullptr);
}

TEST_F(DisplayFixture, AskSaveMatrix) {
    Start();
    display->ProgramPanel = &program;
    const struct {
        bool modified;
        TPromptAnswer answer;
        std::string dialog; // "" cancels the save dialog
        bool saveResult;
        bool expected;
        bool saved;
        const char* what;
    } cases[] = {
        {false, TPromptAnswer::Yes, "", true, true, false, "not modified: no question"},
        {true, TPromptAnswer::Yes, "/p/a.kv4", true, true, true, "Yes with a good save"},
        {true, TPromptAnswer::Yes, "", true, false, false, "Yes, save dialog cancelled"},
        {true, TPromptAnswer::Yes, "/p/a.kv4", false, false, true, "Yes, the save failed"},
        {true, TPromptAnswer::No, "", true, true, false, "No"},
        {true, TPromptAnswer::Cancel, "", true, false, false, "Cancel"},
    };
    for (const auto& c : cases) {
        talo::TScriptedPrompts asked;
        talo::TScopedPrompts scoped(asked);
        asked.Answer(c.answer);
        program.modified = c.modified;
        program.saveResult = c.saveResult;
        program.calls.clear();
        dialogAnswers = {c.dialog};
        EXPECT_EQ(display->AskSave(), c.expected) << c.what;
        EXPECT_EQ(asked.Requests().size(), c.modified ? 1u : 0u) << c.what;
        if (c.modified) {
            EXPECT_EQ(asked.Requests()[0].Text, TaloDisplayText::AskSave);
            EXPECT_EQ(asked.Requests()[0].Buttons, talo::TPromptButtons::YesNoCancel);
        }
        const bool saved =
            std::count(program.calls.begin(), program.calls.end(), "save " + c.dialog);
        EXPECT_EQ(saved && !c.dialog.empty(), c.saved) << c.what;
    }
    // Without a program panel there is nothing to lose.
    display->ProgramPanel = nullptr;
    EXPECT_TRUE(display->AskSave());
}

TEST_F(DisplayFixture, IdleRendersOnlyTheFirstOpenDialog) {
    Start();
    TFakeDialog decoration, poem, fly, transition, karaoke;
    ITaloPreviewDialog** globals[] = {&FormAnimateProperty, &FormPoemPar, &FormFlyBmpPar,
                                      &FormFacePar, &FormOkPar};
    TFakeDialog* dialogs[] = {&decoration, &poem, &fly, &transition, &karaoke};
    player->running = true;
    // Open from the last to the first: each newly opened one takes the pass.
    for (int open = 4; open >= 0; --open) {
        *globals[open] = dialogs[open];
        const int before = dialogs[open]->renders;
        EXPECT_TRUE(display->IdleStep());
        EXPECT_EQ(dialogs[open]->renders, before + 1) << open;
        for (int other = open + 1; other < 5; ++other)
            EXPECT_EQ(dialogs[other]->renders, 1) << other << " rendered while " << open << " open";
    }
    EXPECT_EQ(player->ticks, 0); // the player is not stepped while a dialog is open
    for (auto* g : globals)
        *g = nullptr;
    EXPECT_TRUE(display->IdleStep());
    EXPECT_EQ(player->ticks, 1);
    player->running = false;
}

// When the last dialog closes, the preview shows the program at the cursor again (once), and
// the counter no longer shows the dialog's frame rate; a new program starts the time at 0.
TEST_F(DisplayFixture, AClosedDialogGivesThePreviewBackToTheProgram) {
    Start();
    TFakeDialog poem;
    FormPoemPar = &poem;
    EXPECT_TRUE(display->IdleStep());
    display->Led->ShowFps(30);
    EXPECT_EQ(player->stills, 0);
    FormPoemPar = nullptr;
    display->IdleStep();
    EXPECT_EQ(player->stills, 1);
    EXPECT_EQ(display->Led->ShownFps(), 0);
    display->IdleStep();
    EXPECT_EQ(player->stills, 1);

    display->ProgramPanel = &program;
    program.modified = false;
    display->Led->ShowTime(125);
    display->NNewProgramClick();
    EXPECT_EQ(display->Led->ShownTime(), 0);
}

// An opened project shows its frame and time at its cursor at once, not those of the program
// played before; a project that does not load changes neither.
TEST_F(DisplayFixture, AnOpenedProjectShowsItsFrameAndTimeAtOnce) {
    Start();
    display->ProgramPanel = &program;
    program.modified = false;
    program.damaged = {"/p/damaged.kv4"};
    display->Led->ShowTime(125);
    player->cursor = 0;
    dialogAnswers = {"/p/damaged.kv4"};
    display->ImageOpenClick();
    EXPECT_EQ(player->stills, 0);
    EXPECT_EQ(display->Led->ShownTime(), 125);
    dialogAnswers = {"/p/b.kv4"};
    display->ImageOpenClick();
    EXPECT_EQ(player->stills, 1);
    EXPECT_EQ(display->Led->ShownTime(), 0);
}

// The counter shows a run's frame rate while it runs and 0 once the run has ended.
TEST_F(DisplayFixture, TheFrameRateRestsWhenARunEnds) {
    talo::TManualClock clock;
    talo::TScopedClock installed(clock);
    Start();
    display->ImagePlayClick();
    for (int frame = 0; frame < 30; ++frame) {
        clock.Advance(40);
        display->IdleStep();
    }
    EXPECT_EQ(display->Led->ShownFps(), 25);
    player->runLength = player->runTicks + 1;
    clock.Advance(40);
    EXPECT_TRUE(display->IdleStep());
    EXPECT_FALSE(player->running);
    EXPECT_EQ(display->Led->ShownFps(), 0);
}

TEST_F(DisplayFixture, IdleDoesNotSpinWhenNothingDraws) {
    Start();
    display->IdleTimer->stop();
    QTimer::singleShot(0, [] {});
    QCoreApplication::processEvents();
    display->IdleTimer->start(0);
    QCoreApplication::processEvents(); // one idle pass with nothing to draw
    EXPECT_EQ(display->IdleTimer->interval(), TFormDisplay::IdleWaitMilliseconds);
    player->running = true;
    display->IdleTimer->start(0);
    QCoreApplication::processEvents(); // the player draws: the next pass comes at once
    EXPECT_GE(player->ticks, 1);
    EXPECT_EQ(display->IdleTimer->interval(), 0);
    player->running = false;
}

TEST_F(DisplayFixture, PreviewRunAndItsResultShownOnce) {
    Start();
    display->ImagePlayClick();
    EXPECT_TRUE(player->running);
    EXPECT_FALSE(player->making);
    EXPECT_FALSE(display->ImagePlay->isEnabled());
    EXPECT_FALSE(display->ImageRecord->isEnabled());
    EXPECT_FALSE(display->ImageOpen->isEnabled());
    EXPECT_FALSE(display->NNewProgram->isEnabled());
    EXPECT_TRUE(display->ImageStop->isEnabled());
    player->position = 125000;
    EXPECT_TRUE(display->PlayerStep());
    player->result = "3D环境被破坏，演示制作失败";
    player->ticksToEnd = 1;
    display->ImageStopClick();
    EXPECT_TRUE(display->ImageStop->isEnabled()); // a stop only asks; the run ends in a tick
    EXPECT_TRUE(display->PlayerStep());
    EXPECT_FALSE(player->running);
    EXPECT_TRUE(display->ImagePlay->isEnabled());
    EXPECT_FALSE(display->ImageStop->isEnabled());
    EXPECT_TRUE(display->ImageOpen->isEnabled());
    player->result = "3D环境被破坏，演示制作失败";
    EXPECT_FALSE(display->PlayerStep());
    EXPECT_FALSE(display->PlayerStep());
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"3D环境被破坏，演示制作失败"});
}

TEST_F(DisplayFixture, StopDuringMakingKeepsTheMakingRun) {
    Start();
    dialogAnswers = {"/out/movie.Mpg"};
    display->ImageRecordClick();
    EXPECT_TRUE(player->running);
    EXPECT_TRUE(player->making);
    EXPECT_EQ(player->output, "/out/movie.Mpg");
    player->ticksToEnd = 6; // frames until the next whole group of pictures
    display->ImageStopClick();
    EXPECT_TRUE(player->making); // a stop does not turn it into a preview run
    int steps = 0;
    while (player->running && steps < 20) {
        display->PlayerStep();
        ++steps;
    }
    EXPECT_EQ(steps, 6);
    display->PlayerStep();
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"电影制作已停止：/out/movie.Mpg"});
}

// A question box runs the event loop while it waits: idle passes come meanwhile.
struct TIdlingPrompts : talo::TScriptedPrompts {
    TFormDisplay* display = nullptr;
    TPromptAnswer Ask(const talo::TPromptRequest& request) override {
        for (int pass = 0; pass < 3; ++pass)
            display->IdleStep();
        return TScriptedPrompts::Ask(request);
    }
};

// Closing while a movie is made asks first, and the run waits while the question is open; Yes
// stops it as the stop button does and goes on to the unsaved-program question once the run
// has ended (the run's message does not come between), No keeps it going. A preview run closes
// without the question.
TEST_F(DisplayFixture, ClosingWhileMakingAsksFirst) {
    Start();
    display->ProgramPanel = &program;
    program.modified = true;
    for (const TPromptAnswer answer : {TPromptAnswer::No, TPromptAnswer::Yes}) {
        TIdlingPrompts asked;
        asked.display = display.get();
        talo::TScopedPrompts scoped(asked);
        asked.Answer(answer);
        asked.Answer(TPromptAnswer::No); // the program is not saved
        if (!player->running) {
            dialogAnswers = {"/out/movie.Mpg"};
            display->ImageRecordClick();
        }
        ASSERT_TRUE(player->running);
        player->ticksToEnd = 4;
        const int ticks = player->ticks;
        const bool closes = answer == TPromptAnswer::Yes;
        EXPECT_EQ(display->FormCloseQuery(), closes);
        const std::vector<std::string> questions = {TaloDisplayText::AskStopMaking,
                                                    TaloDisplayText::AskSave};
        EXPECT_EQ(asked.Texts(), std::vector<std::string>(questions.begin(),
                                                          questions.begin() + (closes ? 2 : 1)));
        EXPECT_EQ(asked.Requests()[0].Buttons, talo::TPromptButtons::YesNo);
        EXPECT_EQ(player->running, !closes);
        EXPECT_EQ(player->ticks - ticks, closes ? 4 : 0);
        EXPECT_TRUE(player->making) << "stopped as a movie, on a whole group of pictures";
    }
    talo::TScriptedPrompts asked;
    talo::TScopedPrompts scoped(asked);
    program.modified = false;
    display->ImagePlayClick();
    ASSERT_TRUE(player->running);
    player->ticksToEnd = 1;
    EXPECT_TRUE(display->FormCloseQuery());
    EXPECT_TRUE(asked.Requests().empty());
}

// The close is asked from inside a making tick that waits for the library (clicks come while it
// waits): the run cannot end under it, so the window closes once the run has ended, without
// showing the run's message.
TEST_F(DisplayFixture, ClosingFromInsideAMakingTickClosesWhenTheRunHasEnded) {
    Start();
    display->ProgramPanel = &program;
    program.modified = false;
    display->show();
    dialogAnswers = {"/out/movie.Mpg"};
    display->ImageRecordClick();
    ASSERT_TRUE(player->running);
    prompts.Answer(TPromptAnswer::Yes);
    player->busy = true;
    player->ticksToEnd = 3;
    EXPECT_FALSE(display->close());
    EXPECT_TRUE(display->isVisible());
    EXPECT_TRUE(player->stopRequested);
    player->busy = false;
    for (int pass = 0; pass < 10 && display->isVisible(); ++pass) {
        display->PlayerStep();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(player->running);
    EXPECT_FALSE(display->isVisible());
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{TaloDisplayText::AskStopMaking});
}

TEST_F(DisplayFixture, AFailedStartChangesNothing) {
    Start();
    player->startResult = false;
    display->ImagePlayClick();
    EXPECT_EQ(player->starts, 1);
    EXPECT_TRUE(display->ImagePlay->isEnabled());
    EXPECT_FALSE(display->ImageStop->isEnabled());
    EXPECT_TRUE(prompts.Requests().empty());
    // A cancelled output dialog starts nothing.
    player->startResult = true;
    dialogAnswers = {""};
    display->ImageRecordClick();
    EXPECT_EQ(player->starts, 1);
}

TEST_F(DisplayFixture, TimelineCommandsWaitForTheRunsEnd) {
    Start();
    display->ProgramPanel = &program;
    program.modified = false;
    display->ImagePlayClick();
    program.calls.clear();
    dialogAnswers = {"/p/b.kv4"};
    display->ImageOpenClick();
    display->NNewProgramClick();
    EXPECT_TRUE(program.calls.empty());
    // Closing finishes the run first, then asks about the program.
    player->ticksToEnd = 3;
    EXPECT_TRUE(display->FormCloseQuery());
    EXPECT_FALSE(player->running);
    EXPECT_EQ(player->ticks, 3);
    program.calls.clear();
    display->NNewProgramClick();
    EXPECT_EQ(program.calls, (std::vector<std::string>{"strip", "clear"}));
}

TEST_F(DisplayFixture, ToolsStartByPathOnlyWhenPresent) {
    testpictures::TTempFolder folder;
    const std::string work = folder / "work folder with spaces/";
    std::filesystem::create_directories(work);
    std::ofstream(work + "TaloSet") << "x";
    std::ofstream(work + "说明.txt") << "x";
    Start();
    TaloPublic::WorkDirectory = work;
    TaloPublic::HoltCommands = "{说明|" + work + "说明.txt}{缺|" + work + "missing}";
    display->BuildToolsMenu();
    ASSERT_EQ(display->ToolItems.size(), 1u);
    const QList<QAction*> actions = display->PopupMenuTools->actions();
    EXPECT_EQ(actions.back(), display->ToolItems[0]);
    EXPECT_EQ(actions[actions.size() - 2], display->N1);
    display->NSetParameter->trigger();
    display->NMakeKaLaOK->trigger(); // TaloMakeOk is not there
    display->NMakeForm->trigger();   // nor TaloFaceMaker
    display->ToolItems[0]->trigger();
    EXPECT_EQ(started, (std::vector<std::string>{work + "TaloSet", "open " + work + "说明.txt"}));
    // A missing program is named, not silently passed over.
    EXPECT_EQ(prompts.Texts(),
              (std::vector<std::string>{TaloDisplayText::MissingProgram + work + "TaloMakeOk",
                                        TaloDisplayText::MissingProgram + work + "TaloFaceMaker"}));
    display->ClearToolsMenu();
    EXPECT_EQ(display->PopupMenuTools->actions().back(), display->N1);
}

} // namespace
