// A subtitle record of the zoom effect for the subtitle and subtitle-dialog tests: its life does
// not depend on its font, so its length is known before anything is drawn.
#pragma once

#include "TaloAnimateText.h"

#include <cstdint>
#include <string>

// A zoom subtitle (effect 9) of `text` at speed 10: it lasts W × Speed + Sleep, at the frame
// width 352 that is 3520 + `sleep` ms.
inline TaloAnimate::TTaloPoemData ZoomSubtitle(int32_t sleep, const std::string& text) {
    TaloAnimate::TTaloPoemData data;
    data.MoveMode = 9;
    data.Speed = 10;
    data.Sleep = sleep;
    data.PoemText = text;
    return data;
}
