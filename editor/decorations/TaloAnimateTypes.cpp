/*
 * Maps decoration type ids to their names, player layers and builder functions. The id table is
 * stored in id order, so FindAnimateType reaches a row by id - 1 after a range check. The
 * playability, layer and creation queries all go through that lookup. CreateAnimate refuses a
 * source without a parameter record; each maker then relies on `Par` being set. The particle types
 * share one template maker, while the ripple, subtitle and flying picture have their own setup
 * steps.
 */
#include "TaloAnimateTypes.h"

#include "TaloAnimateFlyBmp.h"
#include "TaloAnimatePaper.h"
#include "TaloAnimatePoem.h"
#include "TaloAnimateRipple.h"
#include "TaloAnimateShapes.h"
#include "TaloAnimateSprites.h"

#include <iterator>

namespace TaloAnimate {

namespace {

// The particle decorations share one constructor.
template <class T> std::unique_ptr<TTaloBaseAnimate> Particles(const TTaloAnimateSource& source) {
    // The parameter record is dereferenced here; CreateAnimate returns before a maker is called
    // when it is null.
    return CreateParticles<T>(source.Dx8, source.Duration, *source.Par);
}

// The subtitle lays its text out at once: it lasts as long as the text and effect ask.
std::unique_ptr<TTaloBaseAnimate> Poem(const TTaloAnimateSource& source) {
    auto poem = std::make_unique<TTaloPoem>(source.Dx8, source.Duration);
    // The data is assigned before SetText, because SetText is handed the copied record's own text.
    poem->AssignData(source.Poem);
    poem->SetText(poem->Data.PoemText, true);
    return poem;
}

// The ripple's count is its drop chance.
std::unique_ptr<TTaloBaseAnimate> Ripple(const TTaloAnimateSource& source) {
    // The parameter's Count is passed as the ripple's third argument.
    return std::make_unique<TTaloRipple>(source.Dx8, source.Duration, source.Par->Count);
}

// The flying picture takes the item's record and plays its clip from the time already past.
std::unique_ptr<TTaloBaseAnimate> FlyBmp(const TTaloAnimateSource& source) {
    auto fly = std::make_unique<TTaloFlyBmp>(source.Dx8, source.Duration);
    fly->LoadFromData(source.FlyBmp);
    // The clip is seeked to the elapsed play time before starting, so a decoration built mid-item
    // starts in step with the timeline rather than at its beginning.
    fly->SeekVideo(source.Elapsed);
    fly->StartVideo();
    return fly;
}

// Each row's position must match its id minus one, because lookup indexes by id and does not
// search the Id field.
const TTaloAnimateType animateTypes[] = {
    {1, "Paper", DecorationLayer, Particles<TTaloPaper>},
    {2, "Diamond", DecorationLayer, Particles<TTaloDiamond>},
    {3, "Petal", DecorationLayer, Particles<TTaloPetal>},
    {4, "PetalFlower", DecorationLayer, Particles<TTaloPetalFlower>},
    {5, "Pyramid", DecorationLayer, Particles<TTaloPyramid>},
    {6, "Cube", DecorationLayer, Particles<TTaloCube>},
    {7, "Heart", DecorationLayer, Particles<TTaloHeart>},
    {8, "Star5", DecorationLayer, Particles<TTaloStar5>},
    {9, "Star4", DecorationLayer, Particles<TTaloStar4>},
    {10, "Star8", DecorationLayer, Particles<TTaloStar8>},
    {11, "Star6", DecorationLayer, Particles<TTaloStar6>},
    {12, "Plane", DecorationLayer, Particles<TTaloPlane>},
    {13, "Ship", DecorationLayer, Particles<TTaloShip>},
    {14, "Arrow", DecorationLayer, Particles<TTaloArrow>},
    {15, "WindMill", DecorationLayer, Particles<TTaloWindMill>},
    {16, "Snow", DecorationLayer, Particles<TTaloSnow>},
    {17, "Xi", DecorationLayer, Particles<TTaloXi>},
    {18, "Ball1", DecorationLayer, Particles<TTaloBall1>},
    {19, "Ball2", DecorationLayer, Particles<TTaloBall2>},
    {20, "Lamp", DecorationLayer, Particles<TTaloLamp>},
    {21, "Leaf1", DecorationLayer, Particles<TTaloLeaf1>},
    {22, "Leaf2", DecorationLayer, Particles<TTaloLeaf2>},
    {23, "Flower1", DecorationLayer, Particles<TTaloFlower1>},
    {24, "Flower2", DecorationLayer, Particles<TTaloFlower2>},
    {25, "Butter1", DecorationLayer, Particles<TTaloButter1>},
    {26, "Butter2", DecorationLayer, Particles<TTaloButter2>},
    {27, "Flare", DecorationLayer, Particles<TTaloFlare>},
    {28, "FlareStar", DecorationLayer, Particles<TTaloFlareStar>},
    {29, "FlareSalute", DecorationLayer, Particles<TTaloFlareSalute>},
    {30, "Ripple", RippleLayer, Ripple},
    {31, "Feather", DecorationLayer, Particles<TTaloFeather>},
    {32, "RainBow", DecorationLayer, Particles<TTaloRainBow>},
    {33, "Balloon", DecorationLayer, Particles<TTaloBalloon>},
    {34, "Bubble", DecorationLayer, Particles<TTaloBubble>},
    {35, "Poem", SubtitleLayer, Poem},
    {36, "FlyBmp", DecorationLayer, FlyBmp},
};

} // namespace

const TTaloAnimateType* FindAnimateType(int id) {
    // Ids 1 to 36 map to rows 0 to 35; 0, negative ids and 37 or more give null.
    if (id < 1 || id > int(std::size(animateTypes))) return nullptr;
    return &animateTypes[id - 1];
}

bool AnimateTypePlayable(int id) {
    const TTaloAnimateType* type = FindAnimateType(id);
    return type && type->Make;
}

int32_t AnimateLayer(int id) {
    const TTaloAnimateType* type = FindAnimateType(id);
    // For example, 30 gives RippleLayer (4), 35 gives SubtitleLayer (5), and an unknown 99 gives
    // DecorationLayer (3).
    return type ? type->Layer : DecorationLayer;
}

std::unique_ptr<TTaloBaseAnimate> CreateAnimate(const TTaloAnimateSource& source) {
    if (!source.Par) return nullptr;
    const TTaloAnimateType* type = FindAnimateType(source.Par->DecorationType);
    if (!type || !type->Make) return nullptr;
    return type->Make(source);
}

} // namespace TaloAnimate
