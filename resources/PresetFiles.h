// The software device of the output frame size that the dialogs' preset writers draw the
// generated presets on.
#pragma once

#include "Prompt.h"
#include "kvDx8.h"

#include <functional>
#include <string>

// The device, with the build's prompts installed while it lives: no one answers questions
// during the build, the device's messages are only logged.
struct TPresetDevice {
    TPresetDevice();
    // False, with a message that `what` cannot be drawn, when there is no device.
    bool Ready(const char* what) const;

    talo::TScriptedPrompts Prompts;
    talo::TScopedPrompts Installed{Prompts};
    TkvDx8 Dx8;
};

// Writes the preset file `path`: `write` writes the whole preset at the temporary path it is
// given, which is put in place only when its bytes changed, as every generated file. False,
// with a line on stderr, when either step fails.
bool WritePresetFile(const std::string& path,
                     const std::function<bool(const std::string& written)>& write);
