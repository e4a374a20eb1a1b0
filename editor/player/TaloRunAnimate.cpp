/*
 * Builds a decoration from its parameter record through CreateAnimate, advances it each frame with
 * the time since its start, and stops a flying picture's video before it is freed.
 */
#include "TaloRunAnimate.h"

#include "TaloAnimateFlyBmp.h"
#include "TaloAnimateTypes.h"

#include <algorithm>

using namespace TaloAnimate;

TTaloRunAnimate::TTaloRunAnimate(TkvDx8* dx8, int32_t playTime, int32_t start, int32_t duration,
                                 const TaloPublic::TTaloAnimatePar* par, const TTaloPoemData* poem,
                                 const TTaloFlyBmpData* flyBmp)
    : TTaloRunBaseAnimate(dx8, start, duration, DecorationLayer) {
    if (!par) return;
    AnimateType = par->DecorationType;
    Layer = AnimateLayer(AnimateType);
    TTaloAnimateSource source;
    source.Dx8 = dx8;
    source.Duration = uint32_t(std::max(duration, 0));
    source.Par = par;
    source.Poem = poem;
    source.FlyBmp = flyBmp;
    // How far into the item the run already is: reached at 1500 with start 1000, this is 500.
    source.Elapsed = playTime - start;
    Animate = CreateAnimate(source);
}

TTaloRunAnimate::~TTaloRunAnimate() {
    if (auto* fly = dynamic_cast<TTaloFlyBmp*>(Animate.get())) fly->StopVideo();
}

void TTaloRunAnimate::Run(int32_t t) {
    // A time before the start is held at 0 rather than wrapping to a huge unsigned value.
    if (Animate) Animate->Update(uint32_t(std::max(t - StartTime, 0)));
}
