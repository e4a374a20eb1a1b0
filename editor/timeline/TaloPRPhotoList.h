// TPRPhoto and TPRPhotoList: the pictures a program shows, as the program panel's photo page
// lists them (the flying pictures of track 4 first, then the still pictures of track 1), with
// the counts the page reports and the entries the user replaced there. Entries refer to their
// items by identity and index, so a list collected before an edit never reaches a wrong item.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An item's Identity (TTaloIBaseAnimate); 0 for none.
using TItemSlot = uint64_t;

struct TPRPhoto {
    std::string Path;
    uint8_t Landscape = 0;
    int32_t Width = 0, Height = 0; // 0 until the entry is replaced
    uint8_t IsFlying = 0;          // the flying picture of a decoration item
    TItemSlot DecorationSlot = 0;
    TItemSlot PictureSlot = 0;
    int32_t DecorationIndex = 0; // in track 4
    int32_t PictureIndex = 0;    // in track 1
    uint8_t Changed = 0;         // replaced on the photo page
};

class TPRPhotoList {
public:
    std::vector<TPRPhoto> Entries;
    int32_t FlyingCount = 0, PictureCount = 0, LandscapeCount = 0, PortraitCount = 0;
    // The entries' paths joined by ";" in entry order, as collected.
    std::string JoinedPaths;

    void Clear();
    void Add(const std::string& path, bool landscape, int32_t pictureIndex, int32_t decorationIndex,
             TItemSlot pictureSlot, TItemSlot decorationSlot, bool isFlying, int32_t height,
             int32_t width);
    // Entry i takes another picture and is marked changed; the counts stay as collected.
    void Replace(int i, const std::string& path, int32_t width, int32_t height);
    int Count() const { return int(Entries.size()); }
    // Entry i; null outside 0 .. Count − 1.
    TPRPhoto* Get(int i);
    const TPRPhoto* Get(int i) const;
    // The entries' paths, entry i at i.
    std::vector<std::string> Paths() const;
};
