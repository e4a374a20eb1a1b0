// The main window's fakes: a player whose runs end when the test says, a program panel that
// records its calls, a preview dialog, and a fixture that starts the window with them.
#pragma once

#include "TaloDisplay.h"

#include "Prompt.h"
#include "TaloPreviewDialogs.h"
#include "TaloPublic.h"
#include "TestApp.h"
#include "kvRecordingDevice.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace displayfakes {

// A scripted player. Start begins a run, each Tick moves position by 40 and may end the run, and
// the outcome text waits in result until TakeResultText takes it.
struct TFakePlayer : ITaloDemoer {
    bool running = false, making = false, startResult = true, busy = false;
    bool stopRequested = false;
    int ticksToEnd = -1; // after a stop request: ticks until the run finishes
    int runLength = -1;  // when ≥ 0: ticks until a run reaches the end of its range
    int position = 0, ticks = 0, starts = 0, runTicks = 0;
    std::string output, result;
    bool made = false;
    std::set<std::string> refused;              // outputs whose start fails
    std::map<std::string, std::string> failing; // outputs whose run ends with these errors
    std::map<std::string, std::string> lacking; // made outputs whose result names these lines
    std::vector<std::string> startedOutputs;

    bool Running() const override { return running; }
    bool Busy() const override { return busy; }
    void SetMaking(bool m) override { making = m; }
    bool MakesMovie() const override { return making; }
    std::string OutputFile() const override { return output; }
    void SetOutputFile(const std::string& f) override { output = f; }
    int Position() const override { return position; }
    // Every attempt counts in starts and clears made. A refused or disabled start leaves a failure
    // text and is not recorded in startedOutputs.
    bool Start() override {
        ++starts;
        made = false;
        if (!startResult || refused.count(output)) {
            result = "写文件失败\r\n" + output + "制作失败"; // as the player says it
            return false;
        }
        startedOutputs.push_back(output);
        running = true;
        stopRequested = false;
        runTicks = 0;
        return true;
    }
    // A stop request made while no run is open is dropped.
    void RequestStop() override { stopRequested = running; }
    bool Tick() override {
        ++ticks;
        ++runTicks;
        position += 40;
        // With runLength 3, the run ends on the third Tick after Start.
        const bool rangeEnd = runLength >= 0 && runTicks >= runLength;
        // ticksToEnd drops only while a stop is pending. Its default of -1 ends the run on the
        // first Tick after the request, and a value of 2 ends it on the second.
        if ((stopRequested && --ticksToEnd <= 0) || rangeEnd) {
            running = false;
            const auto error = failing.find(output);
            // A failing output's text wins over any other outcome, but only when making a movie. A
            // range end counts as a success and sets made; any other end is a stop.
            if (making && error != failing.end()) {
                result = error->second;
            } else if (rangeEnd) {
                result = making ? "成功制作电影文件：" + output : "";
                if (making && lacking.count(output)) result += lacking[output];
                made = making;
            } else {
                result = making ? "电影制作已停止：" + output : ""; // as the player says it
            }
        }
        return true;
    }
    // Hands out the text once and empties it, so a second call returns an empty string.
    std::string TakeResultText() override { return std::exchange(result, ""); }
    bool MovieMade() const override { return made; }
    int stills = 0; // frames shown at the cursor outside a run
    int cursor = 0; // the program's cursor, where a still frame is drawn
    // Refused during a run; otherwise counts the still and moves position to the cursor.
    bool ShowCursorFrame() override {
        if (running) return false;
        ++stills;
        position = cursor;
        return true;
    }
};

// A program panel that records each call, in order, as a short string the tests match. For
// example, a load is recorded as "load <path>", with " ask" added when questions are wanted.
struct TFakeProgram : ITaloProgramPanel {
    bool modified = true, saveResult = true;
    std::vector<std::string> calls;
    bool ShowProgramStrip() override {
        calls.push_back("strip");
        // Reports whether the program has unsaved changes, as modified says.
        return modified;
    }
    bool SaveProject(const std::string& file) override {
        calls.push_back("save " + file);
        return saveResult;
    }
    std::set<std::string> damaged; // projects that do not load
    bool LoadProject(const std::string& file, bool questions) override {
        calls.push_back("load " + file + (questions ? " ask" : ""));
        // Loading fails only for paths listed in damaged.
        return !damaged.count(file);
    }
    void ClearProgram() override { calls.push_back("clear"); }
    void SetActive(bool active) override { calls.push_back(active ? "active" : "inactive"); }
};

struct TFakeDialog : ITaloPreviewDialog {
    int renders = 0;
    bool RenderPreview() override {
        ++renders;
        return true;
    }
};

struct DisplayFixture : ::testing::Test {
    testapp::TWithApp app;
    talo::TScriptedPrompts prompts;
    // Declared after prompts, so it is built from an object that is already constructed and is
    // destroyed before it.
    talo::TScopedPrompts installedPrompts{prompts};
    TkvRecordingDirect3D* d3d = nullptr;
    // holder false makes CreateDevice return null; hardware and reference set what the recording
    // Direct3D reports as available.
    bool hardware = true, reference = true, holder = true;
    std::vector<std::string> started;
    std::vector<std::string> dialogAnswers; // "" cancels
    int terminations = 0;
    // Points into the player the form took from CreatePlayer. It is null until the form asks for a
    // player and is invalid once display is reset.
    TFakePlayer* player = nullptr;
    TFakeProgram program;
    std::unique_ptr<TFormDisplay> display;

    void SetUp() override { display = std::make_unique<TFormDisplay>(); }
    void TearDown() override { display.reset(); }

    // Each test calls this before using display. It installs every service and then runs
    // FormCreate, which uses them.
    void Start() {
        auto& s = display->Services;
        s.InitPublic = [] {
            TaloPublic::SetDefaults();
            TaloPublic::ScreenWidth = 1024;
            TaloPublic::ScreenHeight = 768;
            TaloPublic::HoltCommands = "";
        };
        s.CreateDevice = [this](HWND window, int w, int h) -> std::unique_ptr<TkvDx8> {
            if (!holder) return nullptr;
            return std::make_unique<TkvDx8>(window, false, w, h, 0, 0, true, true,
                                            [this](UINT) -> std::unique_ptr<IDirect3D8> {
                                                auto d = std::make_unique<TkvRecordingDirect3D>();
                                                d->HardwareAvailable = hardware;
                                                d->ReferenceAvailable = reference;
                                                return d;
                                            });
        };
        s.CreatePlayer = [this](TkvDx8&, ITaloPlayProgram*) {
            auto p = std::make_unique<TFakePlayer>();
            player = p.get();
            return p;
        };
        s.ExecuteDialog = [this](TFileDialogSpec& dialog) {
            // Answers are taken front first. An empty queue or an empty answer cancels and leaves
            // FileName as it was.
            std::string answer = dialogAnswers.empty() ? "" : dialogAnswers.front();
            if (!dialogAnswers.empty()) dialogAnswers.erase(dialogAnswers.begin());
            if (answer.empty()) return false;
            dialog.FileName = answer;
            return true;
        };
        // Started programs and opened paths are recorded in one list, with opened paths given an
        // "open " prefix; both report success.
        s.StartProgram = [this](const std::string& path) {
            started.push_back(path);
            return true;
        };
        s.OpenPath = [this](const std::string& path) {
            started.push_back("open " + path);
            return true;
        };
        // Only counted, so a test can check how often the form asked to terminate.
        s.Terminate = [this] { ++terminations; };
        display->FormCreate();
    }
};

} // namespace displayfakes
