// TTaloExchange: the one object through which the editor plays a transition between two
// pictures. It builds the engine of the parameter's family and kind, adds a back face with the
// incoming picture when the engine asks for one, and draws one frame for a progress from 0
// (the first picture at rest) to 1 (the end of the transition).
#pragma once

#include "TaloBackFace.h"
#include "TaloExchange1.h"
#include "TaloExchangeBase.h"
#include "TaloPublicRecords.h"

#include <memory>
#include <string>

class TTaloExchange {
public:
    // Families: 0 alpha, 1 mesh, 6 geometric, 7 scenes, 8 sphere. Any other family builds no
    // engine and draws nothing. A missing picture is replaced by an empty texture owned
    // here.
    TTaloExchange(TkvDx8* dx8, TTaloExchangeTexture* firstTexture,
                  TTaloExchangeTexture* secondTexture,
                  const TaloPublic::TTaloExchangeParameter& parameter, float depth, float width,
                  float height, bool overlay);
    ~TTaloExchange();
    TTaloExchange(const TTaloExchange&) = delete;
    TTaloExchange& operator=(const TTaloExchange&) = delete;

    // The back face when there is one, then the engine; 1 when the engine drew, else 0. The
    // progress is drawn as given, neither clamped nor remembered.
    int Render(float progress);
    // A caller's matrix for the next render only; the caller keeps it alive until then.
    void SetWorldMatrix(const D3DXMATRIX* matrix);

    TkvDx8* Dx8; // not owned
    float Width, Height, Depth;
    int Family, Kind;
    TTaloExchangeTexture* FirstTexture;  // the caller's, or OwnFirst
    TTaloExchangeTexture* SecondTexture; // the caller's, or OwnSecond
    std::unique_ptr<TTaloExchangeTexture> OwnFirst, OwnSecond;
    std::string Texture1, Texture2, Texture3, Texture4;
    int32_t Color;
    int Pattern, Variant, Spread, Columns, Rows;
    bool AlphaWipe, Diagonal;
    // Set by the engines that uncover the incoming picture (families 1 and 6).
    bool HasBackFace = false;
    std::unique_ptr<TTaloBackFace> BackFace;
    // The engine of families 0, 6, 7 and 8; none for a family without one.
    std::unique_ptr<TTaloBaseExchange> Engine;
    // The mesh engine of family 1, which is no TTaloBaseExchange.
    std::unique_ptr<TTaloExchange1> Engine1;

    // The back face of the facade: 215.6 deep and wide, ViewAspect high.
    static constexpr float BackFaceSize = 215.6f;
};
