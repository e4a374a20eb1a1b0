// TTaloExchange6: the geometric transitions (family 6). Each kind cuts the first picture into a
// few flat pieces (a box, two halves, nine bands, four quarters, eleven columns or a pyramid)
// and every frame writes the moving corners afresh for the progress; the kind picks a row of one
// table (builder, step, light). Kinds 4 to 30 uncover the second picture, which the facade draws
// as the back face; kinds 1 to 3 carry it on a face of a turning box.
#pragma once

#include "TaloExchangeBase.h"

#include <array>
#include <memory>
#include <vector>

class TTaloExchange6;

namespace TaloExchange6 {

constexpr int FirstKind = 1, LastKind = 30;

// A rectangle of the picture plane, from its bottom-left to its top-right corner.
struct TPiece {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The progress of one frame: p, s = sin(pπ − π/2) from −1 to 1, and the two halves' measures
// P1 = Clamp(s + 1) and P2 = Clamp(s).
struct TTiming {
    float p, s, P1, P2;
};
TTiming TimingOf(float progress);

using TBuild = void (*)(TTaloExchange6& engine);
using TStep = void (*)(TTaloExchange6& engine, const TTiming& timing);

// A kind: the builder of its pieces, the stepper that moves them and its light direction.
struct TKind {
    TBuild Build = nullptr;
    TStep Step = nullptr;
    D3DVECTOR Light{};
};
// The row of a kind, or null outside 1 to 30.
const TKind* KindOf(int kind);

// Whether a kind uncovers the second picture, shown behind it as the back face.
bool UncoversSecondPicture(int kind);

} // namespace TaloExchange6

class TTaloExchange6 : public TTaloBaseExchange {
public:
    // Builds the pieces of `kind` and sets its light; backFace := whether the facade must show
    // the second picture behind them (kinds 4 to 30).
    TTaloExchange6(TkvDx8* dx8, int kind, TTaloExchangeTexture* first, TTaloExchangeTexture* second,
                   bool& backFace, float depth, float width, float height, bool overlay);

    // Runs the kind's stepper; false for a kind outside 1 to 30, so nothing is drawn.
    bool Step(float progress) override;
    // The groups in order, each with its texture; a group whose picture has no texture is not
    // drawn. True when every draw succeeded.
    bool Draw() override;

    // ---- What the builders and steppers use ----

    TkvTriangleGroup& Group(int index) { return *Groups[size_t(index)].Group; }
    // Appends the group drawn with the picture's texture (0 first, 1 second).
    void AddGroup(std::unique_ptr<TkvTriangleGroup> group, int picture);
    // The texture window of picture 0 or 1 as (uMin, uMax, vMin, vMax); zero without picture.
    std::array<float, 4> Window(int picture) const;
    // One group of the first picture cut into these pieces (quad i = piece i), facing the
    // camera at z = 0, each piece showing its part of the picture.
    void BuildPieces(const std::vector<TaloExchange6::TPiece>& pieces);
    // The world of most kinds: the pieces at the resting depth.
    void RestWorld();

    // The pieces as built, for the steppers that move them by an offset.
    std::vector<TaloExchange6::TPiece> Pieces;

private:
    const TaloExchange6::TKind* kind_ = nullptr;
};
