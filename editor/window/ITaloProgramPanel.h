// What the main window asks of the program panel: its timeline's modified state, the project
// file and the panel's editing state. The program panel implements it.
#pragma once

#include <string>

class ITaloProgramPanel {
public:
    virtual ~ITaloProgramPanel() = default;

    // Switches the panel to its program page and answers whether the program is modified.
    virtual bool ShowProgramStrip() = 0;
    // True when the project was written completely.
    virtual bool SaveProject(const std::string& file) = 0;
    // True when the project was loaded; `questions` lets the loader ask the user.
    virtual bool LoadProject(const std::string& file, bool questions) = 0;
    virtual void ClearProgram() = 0;
    // Editing on or off (off during a run).
    virtual void SetActive(bool active) = 0;
};
