/*
 * Keeps a browser's selection in two parallel strings: "[i]" tags to look entries up and CR LF
 * paths to drag. It reaches the browser only through the callbacks Count, PathOf, Columns,
 * Thumbnails and Draw, which must be set before any selecting call. A range clears the selection
 * and rebuilds it from Anchor to Current, as consecutive indexes in a list or as a block of cells
 * in thumbnails. The free functions do the scroll-bar arithmetic and pick the colour of a name.
 */
#include "TaloBrowserSelection.h"

#include "Paths.h"

#include <algorithm>

namespace TaloBrowser {

// The brackets stop "[1]" from matching inside "[11]".
bool TTaloBrowserSelection::IsSelected(int index) const {
    return Tags.find(Tag(index)) != std::string::npos;
}

// Indexes out of range or already selected are ignored, so Tags and Paths never hold the same
// entry twice.
void TTaloBrowserSelection::Select(int index) {
    if (index < 0 || index >= Count() || IsSelected(index)) return;
    Tags += Tag(index);
    Paths += PathOf(index) + "\r\n";
    Draw(index, esSelected);
    LastClicked = index;
}

void TTaloBrowserSelection::Deselect(int index) {
    const size_t tag = Tags.find(Tag(index));
    if (tag == std::string::npos) return;
    Tags.erase(tag, Tag(index).size());
    const std::string line = PathOf(index) + "\r\n";
    // The first occurrence of the whole line: the payload starts or continues with it.
    for (size_t at = Paths.find(line); at != std::string::npos; at = Paths.find(line, at + 1))
        if (at == 0 || Paths.compare(at - 2, 2, "\r\n") == 0) {
            Paths.erase(at, line.size());
            break;
        }
    Draw(index, esNormal);
}

void TTaloBrowserSelection::Toggle(int index) {
    if (IsSelected(index))
        Deselect(index);
    else
        Select(index);
}

// Works from a copy because Tags is emptied first; each index is read from the digits that follow
// a '['.
void TTaloBrowserSelection::Clear() {
    std::string tags = Tags;
    Tags.clear();
    Paths.clear();
    for (size_t at = tags.find('['); at != std::string::npos; at = tags.find('[', at + 1))
        Draw(std::stoi(tags.substr(at + 1)), esNormal);
}

void TTaloBrowserSelection::Reset() {
    Anchor = Current = -1;
    BoxLeft = BoxRight = BoxTop = BoxBottom = -1;
    Tags.clear();
    Paths.clear();
}

// With no entries the upper bound is 0, so every index becomes 0.
int TTaloBrowserSelection::Clamp(int index) const {
    return std::clamp(index, 0, std::max(0, Count() - 1));
}

// An index equal to the anchor keeps the selection as it is; any other index makes that single
// entry the selection and the range's start.
void TTaloBrowserSelection::SetAnchor(int index) {
    if (index == Anchor) return;
    Clear();
    Anchor = Current = Clamp(index);
    Select(Anchor);
}

// Anchor is reset first so that SetAnchor never returns early; ExtendTo then stores the index in
// LastExtend, so a later move over the same entry does nothing.
void TTaloBrowserSelection::SelectOnly(int index) {
    Anchor = -1;
    SetAnchor(index);
    ExtendTo(index);
}

// In thumbnails with 4 columns, anchor 1 (column 1, row 0) and current 10 (column 2, row 2) select
// the block with columns 1–2 and rows 0–2: 1, 2, 5, 6, 9 and 10.
void TTaloBrowserSelection::ExtendTo(int index) {
    if (index == LastExtend) return;
    LastExtend = index;
    if (Anchor < 0 || Count() == 0) return;
    Current = Clamp(index);
    Clear();
    if (!Thumbnails()) {
        for (int i = std::min(Anchor, Current); i <= std::max(Anchor, Current); ++i)
            Select(i);
        return;
    }
    const int columns = std::max(1, Columns());
    BoxLeft = std::min(Anchor % columns, Current % columns);
    BoxRight = std::max(Anchor % columns, Current % columns);
    BoxTop = std::min(Anchor / columns, Current / columns);
    BoxBottom = std::max(Anchor / columns, Current / columns);
    // Cells past the last entry fall out in Select's range check.
    for (int row = BoxTop; row <= BoxBottom; ++row)
        for (int column = BoxLeft; column <= BoxRight; ++column)
            Select(row * columns + column);
}

int ClampOffset(int offset, int panelHeight, int contentHeight) {
    return std::clamp(offset, 0, std::max(0, contentHeight - panelHeight));
}

// A linear map from offsets 0..content−panel to thumb tops 0..panel−thumb: with panel 100, thumb
// 20 and content 500, offset 200 gives 200·80/400 = 40.
int ThumbTopOf(int offset, int panelHeight, int thumbHeight, int contentHeight) {
    if (contentHeight <= panelHeight) return 0;
    return offset * (panelHeight - thumbHeight) / (contentHeight - panelHeight);
}

// The inverse, negated to become the picture's top: thumb top 40 gives −(40·400/80) = −200.
int ImageTopOf(int thumbTop, int panelHeight, int thumbHeight, int contentHeight) {
    if (contentHeight <= panelHeight || panelHeight <= thumbHeight) return 0;
    return -(thumbTop * (contentHeight - panelHeight) / (panelHeight - thumbHeight));
}

// For the mask ".BMP;.JPG" (length 9), ".jpg" is found at 5, so p is 6 and 5·255/9 = 141 is added
// to the red byte; an extension missing from the mask gets p = 9. The added value stays below 255,
// so it never carries past the red byte.
ZonFiles::TColor NameColor(TEntryState state, const std::string& extension,
                           const std::string& upperMask, ZonFiles::TColor hot,
                           ZonFiles::TColor selected) {
    if (state == esHot) return hot;
    if (state == esSelected) return selected;
    const int length = int(upperMask.size());
    if (length == 0) return BaseNameColor;
    const size_t at =
        extension.empty() ? std::string::npos : upperMask.find(talo::AsciiUpper(extension));
    const int p = at == std::string::npos ? length : int(at) + 1;
    return BaseNameColor + ZonFiles::TColor((p - 1) * 255 / length);
}

} // namespace TaloBrowser
