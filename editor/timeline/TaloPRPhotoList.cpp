/*
 * Collects photo-page entries and keeps the four counts and the joined path string in step with
 * each Add. Replace and Get then work on entries by position, and Clear resets all of it together.
 */
#include "TaloPRPhotoList.h"

void TPRPhotoList::Clear() {
    JoinedPaths.clear();
    FlyingCount = PictureCount = LandscapeCount = PortraitCount = 0;
    Entries.clear();
}

void TPRPhotoList::Add(const std::string& path, bool landscape, int32_t pictureIndex,
                       int32_t decorationIndex, TItemSlot pictureSlot, TItemSlot decorationSlot,
                       bool isFlying, int32_t height, int32_t width) {
    TPRPhoto entry;
    entry.Path = path;
    entry.Landscape = landscape ? 1 : 0;
    entry.Width = width;
    entry.Height = height;
    entry.IsFlying = isFlying ? 1 : 0;
    entry.DecorationSlot = decorationSlot;
    entry.PictureSlot = pictureSlot;
    entry.DecorationIndex = decorationIndex;
    entry.PictureIndex = pictureIndex;
    Entries.push_back(std::move(entry));
    // A flying picture counts only in FlyingCount. Every other entry counts in PictureCount and in
    // exactly one of the landscape and portrait counts.
    if (isFlying) {
        ++FlyingCount;
    } else {
        ++PictureCount;
        ++(landscape ? LandscapeCount : PortraitCount);
    }
    if (!JoinedPaths.empty()) JoinedPaths += ';';
    JoinedPaths += path;
}

void TPRPhotoList::Replace(int i, const std::string& path, int32_t width, int32_t height) {
    TPRPhoto* entry = Get(i);
    if (!entry) return;
    entry->Path = path;
    entry->Width = width;
    entry->Height = height;
    // A square picture counts as not landscape. JoinedPaths and the counts keep the values they
    // had when collected.
    entry->Landscape = height < width ? 1 : 0;
    entry->Changed = 1;
}

TPRPhoto* TPRPhotoList::Get(int i) {
    return i >= 0 && i < Count() ? &Entries[size_t(i)] : nullptr;
}

const TPRPhoto* TPRPhotoList::Get(int i) const {
    return i >= 0 && i < Count() ? &Entries[size_t(i)] : nullptr;
}

std::vector<std::string> TPRPhotoList::Paths() const {
    std::vector<std::string> paths;
    paths.reserve(Entries.size());
    for (const TPRPhoto& entry : Entries)
        paths.push_back(entry.Path);
    return paths;
}
