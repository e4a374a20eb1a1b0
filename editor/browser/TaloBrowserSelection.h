// The selection of a media browser: the selected indexes as "[i]" tags and the selected files
// as CR LF terminated full paths (the drag payload), both in the order of selection, with the
// anchor and current entry of a range and, in thumbnails, the block of cells between them.
// Also the browser's arithmetic: cell geometry, scrolling and the colour of an entry's name.
#pragma once

#include "ZonFiles.h"

#include <functional>
#include <string>

namespace TaloBrowser {

enum TEntryState { esNormal, esHot, esSelected };

class TTaloBrowserSelection {
public:
    // The browser's side: the number of entries, the full path of one, the grid's columns
    // (1 in list mode) and the redraw of an entry in a state.
    std::function<int()> Count;
    std::function<std::string(int)> PathOf;
    std::function<int()> Columns;
    std::function<bool()> Thumbnails;
    std::function<void(int, TEntryState)> Draw;

    std::string Tags;  // "[3][7]"
    std::string Paths; // "a\r\nb\r\n"
    int Anchor = -1, Current = -1;
    int BoxLeft = -1, BoxRight = -1, BoxTop = -1, BoxBottom = -1; // thumbnail block
    int LastClicked = -1;
    int LastExtend = -1; // a reload does not reset it

    bool IsSelected(int index) const;
    void Select(int index);
    void Deselect(int index);
    void Toggle(int index);
    void Clear();
    // Forgets anchor, current and block (a reload); the selection itself is cleared too.
    void Reset();
    void SetAnchor(int index);
    void ExtendTo(int index);
    // A plain click: the entry becomes the anchor and the whole selection, also when it was
    // the anchor already.
    void SelectOnly(int index);

private:
    int Clamp(int index) const;
    static std::string Tag(int index) { return "[" + std::to_string(index) + "]"; }
};

// Scrolling: the thumb's top for the image's offset `a` and the image's top for a thumb top.
int ThumbTopOf(int offset, int panelHeight, int thumbHeight, int contentHeight);
int ImageTopOf(int thumbTop, int panelHeight, int thumbHeight, int contentHeight);
// The offset held to 0 .. content − panel (0 when the content is not taller).
int ClampOffset(int offset, int panelHeight, int contentHeight);

// The colour of an entry's name: hot and selected have their own; a normal name gets more red
// the later its extension stands in the mask.
ZonFiles::TColor NameColor(TEntryState state, const std::string& extension,
                           const std::string& upperMask, ZonFiles::TColor hot,
                           ZonFiles::TColor selected);
constexpr ZonFiles::TColor BaseNameColor = 0xFF0000;
constexpr ZonFiles::TColor SeparatorColor = 0xADAFA0;
constexpr int ListRowHeight = 18;

} // namespace TaloBrowser
