// The decoration item of track 4: a decoration's parameters, and the data of a subtitle or a
// flying picture when it is one. It moves in both directions within its vertical bounds.
#pragma once

#include "TaloAnimateFlyData.h"
#include "TaloAnimateText.h"
#include "TaloBaseInterface.h"
#include "TaloPublicRecords.h"

#include <optional>

class TTaloIAnimate : public TTaloIBaseAnimate {
public:
    // Makes all three records.
    explicit TTaloIAnimate(TTaloItemHost* timeline);

    std::optional<TaloPublic::TTaloAnimatePar> AnimatePar;
    std::optional<TaloAnimate::TTaloPoemData> PoemData;
    std::optional<TaloAnimate::TTaloFlyBmpData> FlyBmpData;

    // Takes any path; the caption is the file's name without its extension. Reading the preset
    // is the timeline's work.
    void SetFile(const std::string& path) override;
    void SaveToStream(ZonFiles::TStream& stream) const override;
    // Each record is made when its presence byte is 1 and removed when it is 0.
    bool LoadFromStream(ZonFiles::TStream& stream) override;
};
