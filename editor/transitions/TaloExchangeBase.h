// The base of the transition engines that draw textured triangle groups (families 0, 6, 7 and
// 8): the face base plus the kind, the depth, the two pictures, the engine's own world matrix
// set by its per-frame step, and the one render sequence the facade calls with the progress.
#pragma once

#include "TaloFace1.h"

#include <vector>

class TTaloExchangeTexture;

class TTaloBaseExchange : public TTaloBaseFace {
public:
    // Keeps 0.99 × depth, so the pictures sit just inside the far end of the view.
    TTaloBaseExchange(TkvDx8* dx8, int kind, TTaloExchangeTexture* first,
                      TTaloExchangeTexture* second, float depth, float width, float height,
                      bool overlay);

    // Moves the engine to `progress`; every engine's step is a function of the progress alone.
    virtual bool Step(float progress) { return true; }
    // Step, camera, material, light and states; then the engine's matrix (times the one-shot
    // matrix when one is set) and the draw. 1 when drawn, else 0.
    int Render(float progress);
    // The face's own draw, without a step, stays callable beside it.
    using TTaloBaseFace::Render;
    // Only the direction of the light changes.
    void SetLightDirection(float x, float y, float z);

    int Kind = 0;
    float Depth = 0;
    TTaloExchangeTexture* FirstTexture = nullptr;  // not owned
    TTaloExchangeTexture* SecondTexture = nullptr; // not owned
    D3DXMATRIX ExchangeWorld;
    // The textured groups the engine draws, owned.
    std::vector<TkvGroup> Groups;

protected:
    // Sets each group's texture and draws the groups from the last to the first; groups
    // without a texture are skipped.
    bool DrawGroupsBackToFront();
};
