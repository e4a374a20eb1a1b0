// A fresh editor for the fuzz targets that need a timeline: the timeline tests' settings and
// stand-ins (media lengths and videos come from stand-ins, so no path in an input opens a file
// outside), its temporary pictures emptied for every input, and prompts that nobody answers.
#pragma once

#include "Prompt.h"
#include "TimelineFixtures.h"

#include <filesystem>

namespace fuzzing {

struct TEditor {
    timelinefixtures::TTimelineFiles Files;
    talo::TScriptedPrompts Prompts;
    talo::TScopedPrompts UsePrompts{Prompts};

    // Empties the temporary folders before the next input.
    void Clean() {
        for (const char* name : {"temp", "work"}) {
            const std::filesystem::path folder = Files.folder / name;
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
        }
    }
};

} // namespace fuzzing
