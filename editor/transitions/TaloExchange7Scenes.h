// The builders and steps of the scene kinds, one pair per kind, named by the scene table of
// TTaloExchange7: the strip and prism scenes (kinds 1 to 17, TaloExchange7Strips) and the
// wooden shapes (kinds 18 to 22, TaloExchange7Shapes), the rooms and the moulded frame
// (kinds 23 to 27, TaloExchange7Rooms), the stones, the book, the scrolls, the curtain and the
// folds (kinds 28 to 35, TaloExchange7Objects).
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

// Kinds 23 to 27: one builder walks the room table; each kind has its own step.
void BuildRoom(TTaloExchange7& scene);
// Kind 23: the camera pans along the back wall from one picture to the other.
void StepPanRoom(TTaloExchange7& scene, float progress);
// Kind 24: the room turns to the side wall.
void StepSquareRoom(TTaloExchange7& scene, float progress);
// Kind 25: the room turns to a partition and the camera walks through its opening double door.
void StepTwoRooms(TTaloExchange7& scene, float progress);
// Kind 26: a double door closes and opens again while the picture behind it changes.
void StepLongRoom(TTaloExchange7& scene, float progress);
// Kind 27: the pictures slide through a moulded frame that tips back.
void StepMouldedFrame(TTaloExchange7& scene, float progress);

// Kinds 28 and 29: a domed stone tumbling, a stone disc turning over.
void BuildDomedStone(TTaloExchange7& scene);
void StepDomedStone(TTaloExchange7& scene, float progress);
void BuildStoneDisc(TTaloExchange7& scene);
void StepStoneDisc(TTaloExchange7& scene, float progress);
// Kind 30: a book whose cover closes over the picture and opens again.
void BuildBook(TTaloExchange7& scene);
void StepBook(TTaloExchange7& scene, float progress);
// Kinds 31 and 32: a scroll rolling up sideways or upwards and unrolling the new picture.
void BuildScroll(TTaloExchange7& scene, bool upwards);
void StepScroll(TTaloExchange7& scene, float progress, bool upwards);
// Kind 33: a pleated curtain drawn across and back.
void BuildCurtain(TTaloExchange7& scene);
void StepCurtain(TTaloExchange7& scene, float progress);
// Kinds 34 and 35: a flat page folding to the left or downwards.
void BuildFold(TTaloExchange7& scene, bool downwards);
void StepFold(TTaloExchange7& scene, float progress, bool downwards);

// A quad of picture 0 or 1 through AddScaledQuad, its u and v (0 or 1) picking the edges of
// the picture's window.
void AddPictureQuad(TTaloExchange7& scene, int picture,
                    std::array<std::array<float, 5>, 4> corners);
// The picture to be seen (the first before p = 0.5, the second from 0.5 itself) gets z = front
// at all its corners, the other z = hidden.
void SwapPictureDepths(TTaloExchange7& scene, float progress, float front, float hidden);

// Shared by the steps: v held to 0..1, or to lo..hi.
float Clamp(float value, float lo = 0, float hi = 1);
// 0.5 − |p − 0.5|: 0 at both ends, 0.5 halfway.
float Halfway(float progress);

} // namespace TaloExchange7
