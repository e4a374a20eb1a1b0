// The builders and steps of the scene kinds, one pair per kind, named by the scene table of
// TTaloExchange7: the strip and prism scenes (kinds 1 to 17, TaloExchange7Strips) and the
// wooden shapes (kinds 18 to 22, TaloExchange7Shapes).
#pragma once

#include "TaloExchange7.h"

namespace TaloExchange7 {

// Kinds 1 to 9 and 11 to 15: pieces of the picture turning like prisms about their own axes.
void BuildStrips(TTaloExchange7& scene);
void StepStrips(TTaloExchange7& scene, float progress);
// How far a block of kind 6 has turned (0 to 1), by its random number r of RandomTable.
float RandomBlockTurn(float r, float progress);

// Kind 10: two sliding doors before a box.
void BuildDoors(TTaloExchange7& scene);
void StepDoors(TTaloExchange7& scene, float progress);
// Kind 16: one thick board turning over.
void BuildBoard(TTaloExchange7& scene);
void StepBoard(TTaloExchange7& scene, float progress);
// Kind 17: the picture lifted off a box.
void BuildLift(TTaloExchange7& scene);
void StepLift(TTaloExchange7& scene, float progress);

// Kind 18: nested square frames flipping in turn.
void BuildRings(TTaloExchange7& scene);
void StepRings(TTaloExchange7& scene, float progress);
// Kind 19: a bevelled frame turning over.
void BuildBevelFrame(TTaloExchange7& scene);
void StepBevelFrame(TTaloExchange7& scene, float progress);
// Kind 20: a framed picture with a box back, turning a full turn.
void BuildBoxFrame(TTaloExchange7& scene);
void StepBoxFrame(TTaloExchange7& scene, float progress);
// Kind 21: a picture on a stand; kind 22: a picture with a pleated collar; both swing alike.
void BuildStand(TTaloExchange7& scene);
void BuildCollar(TTaloExchange7& scene);
void StepSwing(TTaloExchange7& scene, float progress);

// Shared by the steps: v held to 0..1, or to lo..hi.
float Clamp(float value, float lo = 0, float hi = 1);
// 0.5 − |p − 0.5|: 0 at both ends, 0.5 halfway.
float Halfway(float progress);

} // namespace TaloExchange7
