// The decoration types: one row per type id (1 to 36) with the type's name, the layer the
// player draws it in and the function that builds it. A row without a function names a type
// that cannot be played yet.
#pragma once

#include "TaloAnimate.h"
#include "TaloAnimateFlyData.h"
#include "TaloAnimateText.h"
#include "TaloPublicRecords.h"

#include <cstdint>
#include <memory>

namespace TaloAnimate {

// What a decoration is built from: the item's records, its duration and how far into it the
// play time already is.
struct TTaloAnimateSource {
    TkvDx8* Dx8 = nullptr;
    uint32_t Duration = 0;
    const TaloPublic::TTaloAnimatePar* Par = nullptr; // never null when a maker is called
    const TTaloPoemData* Poem = nullptr;
    const TTaloFlyBmpData* FlyBmp = nullptr;
    int32_t Elapsed = 0; // play time − the item's start, ms
};

using TTaloAnimateMaker = std::unique_ptr<TTaloBaseAnimate> (*)(const TTaloAnimateSource&);

struct TTaloAnimateType {
    int16_t Id;
    const char* Name;
    int32_t Layer;
    TTaloAnimateMaker Make; // null: not playable yet
};

// Player layers of the decorations.
constexpr int32_t DecorationLayer = 3, RippleLayer = 4, SubtitleLayer = 5;

// The row of `id`; null for ids that name no type.
const TTaloAnimateType* FindAnimateType(int id);
// The type has a class that builds it.
bool AnimateTypePlayable(int id);
// The layer of `id` (DecorationLayer for unknown ids).
int32_t AnimateLayer(int id);
// The decoration of the source's type; null when the type has no class or there is no record.
std::unique_ptr<TTaloBaseAnimate> CreateAnimate(const TTaloAnimateSource& source);

} // namespace TaloAnimate
