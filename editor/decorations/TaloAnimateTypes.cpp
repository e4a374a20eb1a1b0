#include "TaloAnimateTypes.h"

#include "TaloAnimatePaper.h"
#include "TaloAnimateRipple.h"
#include "TaloAnimateShapes.h"

#include <iterator>

namespace TaloAnimate {

namespace {

// The particle decorations share one constructor.
template <class T> std::unique_ptr<TTaloBaseAnimate> Particles(const TTaloAnimateSource& source) {
    return CreateParticles<T>(source.Dx8, source.Duration, *source.Par);
}

// The ripple's count is its drop chance.
std::unique_ptr<TTaloBaseAnimate> Ripple(const TTaloAnimateSource& source) {
    return std::make_unique<TTaloRipple>(source.Dx8, source.Duration, source.Par->Count);
}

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
    {16, "Snow", DecorationLayer, nullptr},
    {17, "Xi", DecorationLayer, nullptr},
    {18, "Ball1", DecorationLayer, nullptr},
    {19, "Ball2", DecorationLayer, nullptr},
    {20, "Lamp", DecorationLayer, nullptr},
    {21, "Leaf1", DecorationLayer, nullptr},
    {22, "Leaf2", DecorationLayer, nullptr},
    {23, "Flower1", DecorationLayer, nullptr},
    {24, "Flower2", DecorationLayer, nullptr},
    {25, "Butter1", DecorationLayer, nullptr},
    {26, "Butter2", DecorationLayer, nullptr},
    {27, "Flare", DecorationLayer, nullptr},
    {28, "FlareStar", DecorationLayer, nullptr},
    {29, "FlareSalute", DecorationLayer, nullptr},
    {30, "Ripple", RippleLayer, Ripple},
    {31, "Feather", DecorationLayer, nullptr},
    {32, "RainBow", DecorationLayer, nullptr},
    {33, "Balloon", DecorationLayer, nullptr},
    {34, "Bubble", DecorationLayer, nullptr},
    {35, "Poem", SubtitleLayer, nullptr},
    {36, "FlyBmp", DecorationLayer, nullptr},
};

} // namespace

const TTaloAnimateType* FindAnimateType(int id) {
    if (id < 1 || id > int(std::size(animateTypes))) return nullptr;
    return &animateTypes[id - 1];
}

bool AnimateTypePlayable(int id) {
    const TTaloAnimateType* type = FindAnimateType(id);
    return type && type->Make;
}

int32_t AnimateLayer(int id) {
    const TTaloAnimateType* type = FindAnimateType(id);
    return type ? type->Layer : DecorationLayer;
}

std::unique_ptr<TTaloBaseAnimate> CreateAnimate(const TTaloAnimateSource& source) {
    if (!source.Par) return nullptr;
    const TTaloAnimateType* type = FindAnimateType(source.Par->DecorationType);
    if (!type || !type->Make) return nullptr;
    return type->Make(source);
}

} // namespace TaloAnimate
