// A decoration while the player runs: built from the item's records by the decoration type's
// row when the item starts, updated once a frame with the time since its start, freed at its
// end. The ripple draws in layer 4, the subtitle in 5, every other decoration in 3. The
// decoration dialog's preview uses it too.
#pragma once

#include "TaloAnimate.h"
#include "TaloAnimateFlyData.h"
#include "TaloAnimateText.h"
#include "TaloBaseRun.h"
#include "TaloPublicRecords.h"

#include <memory>

class TTaloRunAnimate : public TTaloRunBaseAnimate {
public:
    // Without a parameter record, or for a type without a class, nothing is built and nothing
    // is drawn. `playTime` is the play time at which the object is made.
    TTaloRunAnimate(TkvDx8* dx8, int32_t playTime, int32_t start, int32_t duration,
                    const TaloPublic::TTaloAnimatePar* par, const TaloAnimate::TTaloPoemData* poem,
                    const TaloAnimate::TTaloFlyBmpData* flyBmp);
    // A flying picture's video is stopped before the decoration is freed.
    ~TTaloRunAnimate() override;
    // The decoration's frame at t − start.
    void Run(int32_t t) override;

    int16_t AnimateType = 0;
    std::unique_ptr<TaloAnimate::TTaloBaseAnimate> Animate;
};
