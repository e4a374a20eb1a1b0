// The software device of the output frame size that the dialogs' preset writers draw the
// generated presets on.
#pragma once

#include "Prompt.h"
#include "kvDx8.h"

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
