// The parameter dialogs whose previews the main window's idle pass renders. Each dialog sets
// its global while it exists and clears it when it is freed; the idle pass asks the first one
// set, in the order below, for one frame.
#pragma once

class ITaloPreviewDialog {
public:
    virtual ~ITaloPreviewDialog() = default;
    // Draws one preview frame; false when nothing was drawn.
    virtual bool RenderPreview() = 0;
};

extern ITaloPreviewDialog* FormAnimateProperty; // decoration
extern ITaloPreviewDialog* FormPoemPar;         // poem subtitle
extern ITaloPreviewDialog* FormFlyBmpPar;       // flying picture
extern ITaloPreviewDialog* FormFacePar;         // transition
extern ITaloPreviewDialog* FormOkPar;           // karaoke style
