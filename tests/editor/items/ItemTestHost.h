// A timeline stand-in for the item tests: a wide surface at 10 px a second, and a record of what
// the items asked of it.
#pragma once

#include "TaloBaseInterface.h"
#include "TaloBaseInterfacePhoto.h"
#include "TaloPublic.h"
#include "TaloPublicResources.h"
#include "TestApp.h"

#include <string>
#include <vector>

class TTestItemHost : public TTaloItemHost {
public:
    TTestItemHost() {
        testapp::EnsureApp();
        TaloPublic::RulerUnit = 1;
    }

    int Width = 100000;
    TTaloIBaseAnimate* Selected = nullptr;
    int Edited = 0, Packed = 0, Dialogs = 0, Previews = 0;
    bool Rescale = false;
    std::vector<std::string> Inserted;
    std::vector<int> Times;

    int SurfaceWidth() const override { return Width; }
    // As the timeline does: a selected video item opens its reader.
    void SelectItem(TTaloIBaseAnimate* item, bool) override {
        Selected = item;
        if (auto* photo = dynamic_cast<TTaloIPhoto*>(item)) photo->SetVideoOpen(true);
    }
    void OpenItemDialog(TTaloIBaseAnimate*, int, int) override { ++Dialogs; }
    void ItemEdited(TTaloIBaseAnimate*) override { ++Edited; }
    void PackTrack1() override { ++Packed; }
    bool RescaleTrack1(TTaloIBaseAnimate*, int, int) override { return Rescale; }
    void ScrollToShow(int) override {}
    void InsertTransition(TTaloIBaseAnimate*, const std::string& file) override {
        Inserted.push_back(file);
    }
    void ShowTime(int ms) override { Times.push_back(ms); }
    void ShowPreview(const talo::TBitmap&) override { ++Previews; }
};

inline TItemMouse MouseAt(int x, int y, bool buttonHeld = false, bool aboveTimeline = false) {
    TItemMouse mouse;
    mouse.X = x;
    mouse.Y = y;
    mouse.Shift.ButtonHeld = buttonHeld;
    mouse.AboveTimeline = aboveTimeline;
    return mouse;
}
