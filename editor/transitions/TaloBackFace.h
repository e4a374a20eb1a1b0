// TTaloBackFace: a textured rectangle far behind the transition meshes, with its own camera and
// light. The facade shows the incoming picture on one; the player shows still pictures and the
// background picture on them, the flying picture draws itself on a two-sided one.
#pragma once

#include "kvD3D.h"
#include "kvD3DX.h"

class TkvDx8;
class TTaloExchangeTexture;

class TTaloBackFace {
public:
    // The rectangle is width × height, placed at 0.99 × depth. The texture window is read
    // here, once.
    TTaloBackFace(TkvDx8* dx8, TTaloExchangeTexture* texture, float depth, float width,
                  float height, bool twoSided);

    // Draws nothing without a device or without a Direct3D texture.
    bool Render();
    // The render and stage states its draw sets (not the camera, texture or world).
    bool SetStates();

    TkvDx8* Dx8; // not owned
    bool TwoSided;
    int TriangleCount;
    TkvVertex Vertices[12];
    TTaloExchangeTexture* Texture; // not owned
    D3DLIGHT8 Light;
    float Depth, Width, Height;
    D3DXMATRIX World;
    // A caller's matrix that the next render uses in place of the face's own, then drops.
    const D3DXMATRIX* OneShotWorld = nullptr;

private:
    bool SetCamera();
};

// The height of a back face at `depth` that fills the view from top to bottom (the face lies at
// 0.99 of its depth, seen through the quarter-turn camera from just in front of the origin); its
// width is that times ViewAspect. A picture on it that has the frame's size puts each of its
// pixels on a pixel of the frame, with nothing between them to blur. Planes sized by their depth
// alone stop 0.24 % short of the view's edges, which leaves the outermost rows and columns at
// the clear colour.
float ViewFillingHeight(float depth);
