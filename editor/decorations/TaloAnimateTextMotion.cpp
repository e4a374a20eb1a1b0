// The layouts and motion effects of the subtitle text: the row tables and the engine that
// places every character for a progress value.
#include "TaloAnimateTextRows.h"
#include "TaloAnimateTextTexture.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace TaloAnimate {

namespace {

// GlyphCode values of the line-feed and carriage-return records, which have empty GlyphChars.
constexpr uint16_t kLineFeed = 10, kCarriageReturn = 13;
// A frame's width maps to this many world units (Scale = 100.2 / frame width); a 720-pixel frame
// gives about 0.139 units per pixel.
constexpr float kWorldWidth = 100.2f;

// The pen-start functions work in frame pixels, with the origin at the centre of the text area, x
// to the right and y up. For an area 480 high, TopEdge gives 240.
int HalfAreaWidth(const TTaloTextTexture& t) {
    return t.AreaWidth / 2;
}
int HalfAreaHeight(const TTaloTextTexture& t) {
    return t.AreaHeight / 2;
}
int Zero(const TTaloTextTexture&) {
    return 0;
}
int LeftEdge(const TTaloTextTexture& t) {
    return -HalfAreaWidth(t);
}
// Centred text starts half the first line's width left of centre: a 200-pixel line starts at −100.
int CentredFirstLine(const TTaloTextTexture& t) {
    return -t.LineWidth(0) / 2;
}
int RightFirstLine(const TTaloTextTexture& t) {
    return HalfAreaWidth(t) - t.LineWidth(0);
}
// The pen marks a cell's left side, so a right-aligned column starts one widest cell in from the
// right edge.
int RightWidest(const TTaloTextTexture& t) {
    return HalfAreaWidth(t) - t.WidestCell;
}
int TopEdge(const TTaloTextTexture& t) {
    return HalfAreaHeight(t);
}
// The pen marks a cell's top, so the bottom line starts one tallest cell above the bottom edge:
// area 480 high, cell 40 gives 40 − 240 = −200.
int BottomTallest(const TTaloTextTexture& t) {
    return t.TallestCell - HalfAreaHeight(t);
}

// Lines stacked downwards, or columns side by side, with the line space between them.
float StackedRows(const TTaloTextTexture& t) {
    // Example: 3 lines, tallest cell 40, line space 10 gives 3 × 40 + 2 × 10 = 140.
    return float(t.LineCount * t.TallestCell + (t.LineCount - 1) * t.Data->LineSpace);
}
float StackedColumns(const TTaloTextTexture& t) {
    return float(t.LineCount * t.WidestCell + (t.LineCount - 1) * t.Data->LineSpace);
}
float AreaLeft(const TTaloTextTexture& t) {
    return -float(t.AreaWidth) / 2;
}
float AreaTop(const TTaloTextTexture& t) {
    return float(t.AreaHeight) / 2;
}
float AreaRight(const TTaloTextTexture& t) {
    return float(t.AreaWidth) / 2;
}

// Indexed by the subtitle's State (0 to 8). Each row holds the pen's start x and y, what a line
// feed and a return do, the advance direction, and the block's size and top-left corner.
const TTaloLayoutRow kLayouts[] = {
    // 0 "横行左对齐"
    {LeftEdge, TopEdge, TLineFeed::ToStart, TReturn::RowDown, TAdvance::Right,
     [](const TTaloTextTexture& t) {
         return TTaloExtents{t.WidestLine, StackedRows(t), AreaLeft(t), AreaTop(t)};
     }},
    // 1 "横行中对齐"
    {CentredFirstLine, TopEdge, TLineFeed::CentreNextLine, TReturn::RowDown, TAdvance::Right,
     [](const TTaloTextTexture& t) {
         // The block is as wide as the widest line, so its left side is half that width left of
         // centre.
         return TTaloExtents{t.WidestLine, StackedRows(t), -t.WidestLine / 2, AreaTop(t)};
     }},
    // 2 "横行右对齐"
    {RightFirstLine, TopEdge, TLineFeed::RightNextLine, TReturn::RowDown, TAdvance::Right,
     [](const TTaloTextTexture& t) {
         return TTaloExtents{t.WidestLine, StackedRows(t), AreaRight(t) - t.WidestLine, AreaTop(t)};
     }},
    // 3 "竖行从左向右"
    {LeftEdge, TopEdge, TLineFeed::ColumnRight, TReturn::ToStart, TAdvance::Down,
     [](const TTaloTextTexture& t) {
         return TTaloExtents{StackedColumns(t), t.TallestColumn, AreaLeft(t), AreaTop(t)};
     }},
    // 4 "竖行从右向左"
    {RightWidest, TopEdge, TLineFeed::ColumnLeft, TReturn::ToStart, TAdvance::Down,
     [](const TTaloTextTexture& t) {
         // The left side is the right edge minus the width of all columns.
         return TTaloExtents{StackedColumns(t), t.TallestColumn,
                             AreaRight(t) - float(t.LineCount * t.WidestCell), AreaTop(t)};
     }},
    // 5 "上边单行"
    {LeftEdge, TopEdge, TLineFeed::None, TReturn::None, TAdvance::Right,
     [](const TTaloTextTexture& t) {
         return TTaloExtents{t.TotalWidth, float(t.TallestCell), AreaLeft(t), AreaTop(t)};
     }},
    // 6 "下边单行"
    {LeftEdge, BottomTallest, TLineFeed::None, TReturn::None, TAdvance::Right,
     [](const TTaloTextTexture& t) {
         // The block's top is one tallest cell above the bottom edge, matching BottomTallest.
         return TTaloExtents{t.TotalWidth, float(t.TallestCell), AreaLeft(t),
                             float(t.TallestCell) - AreaTop(t)};
     }},
    // 7 "左边单行"
    {LeftEdge, TopEdge, TLineFeed::None, TReturn::None, TAdvance::Down,
     [](const TTaloTextTexture& t) {
         return TTaloExtents{float(t.WidestCell), t.TotalHeight, AreaLeft(t), AreaTop(t)};
     }},
    // 8 "右边单行"
    {RightWidest, TopEdge, TLineFeed::None, TReturn::None, TAdvance::Down,
     [](const TTaloTextTexture& t) {
         return TTaloExtents{float(t.WidestCell), t.TotalHeight, AreaRight(t) - float(t.WidestCell),
                             AreaTop(t)};
     }},
};
// A State outside 0 to 8 gets this row: the pen starts at the centre, never advances or breaks,
// and the extents are empty.
const TTaloLayoutRow kUnknownLayout = {
    Zero,          Zero,           TLineFeed::None,
    TReturn::None, TAdvance::None, [](const TTaloTextTexture&) { return TTaloExtents{}; }};

// Effects without a warp use the plain light; effects that warp across or upright use the matching
// light.
constexpr D3DVECTOR kLightPlain{0.7f, -0.5f, 0.4f}, kLightAcross{0, -0.9f, 0.4f},
    kLightUpright{0.9f, 0, 0.4f};
using enum TScroll;
// Indexed by MoveMode (0 to 18). Each row holds the motion, vertical and horizontal scroll, warp,
// whether back faces are drawn, what the duration follows, and the light direction.
const TTaloEffectRow kEffects[] = {
    {TMotion::Scroll, Up, None, TWarp::None, false, TDurationBy::SpanY, kLightPlain},     // 0
    {TMotion::Scroll, Down, None, TWarp::None, false, TDurationBy::SpanY, kLightPlain},   // 1
    {TMotion::Scroll, None, Left, TWarp::None, false, TDurationBy::SpanX, kLightPlain},   // 2
    {TMotion::Scroll, None, Right, TWarp::None, false, TDurationBy::SpanX, kLightPlain},  // 3
    {TMotion::Scroll, Up, Left, TWarp::None, false, TDurationBy::SpanX, kLightPlain},     // 4
    {TMotion::Scroll, Down, Left, TWarp::None, false, TDurationBy::SpanX, kLightPlain},   // 5
    {TMotion::Scroll, Up, Right, TWarp::None, false, TDurationBy::SpanX, kLightPlain},    // 6
    {TMotion::Scroll, Down, Right, TWarp::None, false, TDurationBy::SpanX, kLightPlain},  // 7
    {TMotion::Fly, None, None, TWarp::None, false, TDurationBy::Characters, kLightPlain}, // 8
    {TMotion::Zoom, None, None, TWarp::None, false, TDurationBy::Frame, kLightPlain},     // 9
    {TMotion::Scroll, Up, None, TWarp::CylinderAcross, false, TDurationBy::SpanY,
     kLightAcross}, // 10
    {TMotion::Scroll, Down, None, TWarp::CylinderAcross, true, TDurationBy::SpanY,
     kLightAcross}, // 11
    {TMotion::Scroll, None, Left, TWarp::CylinderUpright, true, TDurationBy::SpanX,
     kLightUpright}, // 12
    {TMotion::Scroll, None, Right, TWarp::CylinderUpright, true, TDurationBy::SpanX,
     kLightUpright},                                                                           // 13
    {TMotion::Scroll, Up, None, TWarp::WaveAcross, true, TDurationBy::SpanY, kLightAcross},    // 14
    {TMotion::Scroll, Down, None, TWarp::WaveAcross, false, TDurationBy::SpanY, kLightAcross}, // 15
    {TMotion::Scroll, None, Left, TWarp::WaveUpright, false, TDurationBy::SpanX,
     kLightUpright}, // 16
    {TMotion::Scroll, None, Right, TWarp::WaveUpright, false, TDurationBy::SpanX,
     kLightUpright},                                                                      // 17
    {TMotion::Page, None, None, TWarp::None, false, TDurationBy::TwoFrames, kLightPlain}, // 18
};
// A MoveMode outside 0 to 18 scrolls in neither direction, so the text stands where the layout
// puts it.
const TTaloEffectRow kUnknownEffect = {TMotion::Scroll,        None,       None, TWarp::None, false,
                                       TDurationBy::TwoFrames, kLightPlain};

} // namespace

const TTaloLayoutRow& LayoutRowOf(int state) {
    return state >= 0 && state < int(std::size(kLayouts)) ? kLayouts[state] : kUnknownLayout;
}

const TTaloEffectRow& EffectRowOf(int effect) {
    return effect >= 0 && effect < int(std::size(kEffects)) ? kEffects[effect] : kUnknownEffect;
}

// This inserts a hold at `home`. With home 0.4 and pause 0.2: p 0.3 gives 0.3, p 0.5 gives 0.4, p
// 0.7 gives 0.5. The result only reaches 1 − pause, which Animate undoes by multiplying by rate.
float PausedProgress(float p, float home, float pause, bool still) {
    if (still) return home;
    if (p <= home) return p;
    if (p <= home + pause) return home;
    return p - pause;
}

// How the characters of one frame are placed.
struct TTaloTextTexture::TPlacement {
    // World units per frame pixel; Zoom scales it down at the start and end.
    float Scale = 1;      // world units a frame pixel
    float SizeFactor = 1; // of the character's quad
    const TTaloEffectRow* Effect = nullptr;
    float Radius = 1; // of the cylinder or the wave
};

namespace {

// Where a character of effect 8 is: flying in one after another while p < PhaseIn, out after
// PhaseOut; Factor is how much of its distance to its edge of the frame it still has to
// cover. A text without those phases (PhaseIn 0) stands still.
struct TFlight {
    bool Flying = false;
    int Mode = fmTop;
    float Factor = 0;
};

// Coming in, character `seen` has factor seen + 1 at p 0, and each factor falls by `visible` over
// the phase. With 4 visible and PhaseIn 0.2, the first arrives at p 0.05 and the last at 0.2.
// Going out, at p 0.9 the factors are 2, 1, 0, 0, so the first character leaves first.
TFlight FlightOf(float p, float phaseIn, float phaseOut, int visible, int seen, float life,
                 int comeMode, int goMode) {
    TFlight flight;
    // Without an in phase, nothing flies, and Mode and Factor keep their defaults.
    if (phaseIn <= 0) return flight;
    float f = 0;
    if (p < phaseIn) {
        f = float(visible) * (1 - p / phaseIn) - float(visible - 1 - seen);
        flight.Mode = comeMode;
    } else if (p > phaseOut) {
        f = float(visible) * (1 - (1 - p) / phaseIn) - float(seen);
        flight.Mode = goMode;
    } else {
        return flight;
    }
    flight.Flying = true;
    // The factor is kept between 0 and the subtitle's Life value.
    flight.Factor = std::max(0.0f, std::min(f, life));
    return flight;
}

// The angle is the distance from the axis divided by the radius, so positions wrap around the
// cylinder by arc length. The cylinders also push vertices back by radius × (1 − cos). The waves
// only narrow the other coordinate by cos, without depth. Normals turn with the surface.
void Warp(TTaloTexVertex& v, TWarp warp, float radius) {
    switch (warp) {
    case TWarp::None:
        return;
    case TWarp::CylinderAcross: {
        const float angle = v.y / radius;
        v.y = radius * std::sin(angle);
        v.z = radius * (1 - std::cos(angle));
        v.ny = std::sin(angle);
        v.nz = -std::cos(angle);
        return;
    }
    case TWarp::CylinderUpright: {
        const float angle = v.x / radius;
        v.x = radius * std::sin(angle);
        v.z = radius * (1 - std::cos(angle));
        v.nx = std::sin(angle);
        v.nz = -std::cos(angle);
        return;
    }
    case TWarp::WaveAcross: {
        const float angle = v.y / radius;
        v.x *= std::cos(angle);
        v.ny = std::sin(angle);
        v.nz = -std::cos(angle);
        return;
    }
    case TWarp::WaveUpright: {
        const float angle = v.x / radius;
        v.y *= std::cos(angle);
        v.nx = std::sin(angle);
        v.nz = -std::cos(angle);
        return;
    }
    }
}

} // namespace

// x and y are the cell's left and top in frame pixels. A character counts as inside while any part
// of a cell of the widest or tallest size could overlap the frame.
bool TTaloTextTexture::PlaceGlyph(int index, float x, float y) {
    TTaloTextData& glyph = Glyphs[size_t(index)];
    const float w = float(frameWidth_), h = float(frameHeight_);
    const bool outside =
        x < -w / 2 - float(WidestCell) || x > w / 2 || y < -h / 2 || y > h / 2 + float(TallestCell);
    if (outside) {
        // A glyph is counted off its owner only once per hiding; the owner's count never drops
        // below 0.
        if (!glyph.Hidden) {
            glyph.Hidden = 1;
            if (glyph.CellOwner >= 0) {
                int32_t& users = Glyphs[size_t(glyph.CellOwner)].CellUsers;
                users = std::max(0, users - 1);
            }
        }
        return false;
    }
    if (glyph.Hidden) {
        // A returning glyph rejoins its owner only if the owner still holds its own cell.
        // Otherwise its link is dropped, so ClaimCell below must find it a cell.
        if (glyph.CellOwner >= 0 && Glyphs[size_t(glyph.CellOwner)].CellOwner == glyph.CellOwner) {
            glyph.Hidden = 0;
            ++Glyphs[size_t(glyph.CellOwner)].CellUsers;
        } else {
            glyph.CellOwner = -1;
        }
    }
    // True when the glyph has a cell to draw from.
    return glyph.CellOwner >= 0 || ClaimCell(index);
}

void TTaloTextTexture::EmitGlyph(const TTaloTextData& glyph, float x, float y,
                                 const TPlacement& placement) {
    // The quads come from the cell owner, which may be another glyph whose cell this character
    // shows.
    const TTaloTextData& owner = Glyphs[size_t(glyph.CellOwner)];
    const float centreX = x + float(glyph.CellWidth) / 2;
    const float centreY = y - float(glyph.CellHeight) / 2;
    // Only the front six vertices are used unless the effect draws back faces.
    const int count = placement.Effect->BackFaces ? 12 : 6;
    // The vertex vector grows as needed and is never shrunk here.
    if (Vertices.size() < size_t(VertexCount + count)) Vertices.resize(size_t(VertexCount + count));
    const float size = placement.SizeFactor, scale = placement.Scale;
    for (int n = 0; n < count; ++n) {
        TTaloTexVertex v = owner.Quads[size_t(n)];
        // Example: a 40 × 40 cell at (−100, 50), Scale 0.139. Its front corner (−20, −20) moves to
        // (−100, 10) around the centre (−80, 30), which becomes about (−13.9, 1.39) in world
        // units.
        v.x = (v.x * size + centreX) * scale;
        v.y = (v.y * size + centreY) * scale;
        v.z = v.z * size * scale;
        // Warp runs after scaling, which is why Animate gives the radius in world units.
        Warp(v, placement.Effect->Warp, placement.Radius);
        Vertices[size_t(VertexCount++)] = v;
    }
}

void TTaloTextTexture::Animate(float p) {
    if (!Data || GlyphCapacity == 0) {
        VertexCount = 0;
        return;
    }
    const TTaloEffectRow& effect = EffectRowOf(Data->MoveMode);
    const float w = float(frameWidth_), h = float(frameHeight_);
    const float life = float(Data->Life);
    // The fraction of the time the text stands at its home; none without a duration.
    const float ratio = Data->Life > 0 ? float(Data->Sleep) / life : 0;
    const float pause = ratio >= 1 ? 0.95f : std::max(0.0f, ratio);
    const float rate = 1 / (1 - pause);

    TPlacement placement;
    placement.Effect = &effect;
    placement.Scale = kWorldWidth / w;
    float dx = 0, dy = 0;
    if (effect.Vertical != TScroll::None || effect.Horizontal != TScroll::None) {
        // The hold point is this fraction of the scroll span; Down and Right mirror it as 1 −
        // home. A diagonal row takes the vertical one.
        const float heightHome = (h - float(Data->HeightSpace)) / SpanY;
        const float widthHome = (w - float(Data->WidthSpace)) / SpanX;
        float home = 0;
        switch (effect.Vertical != TScroll::None ? effect.Vertical : effect.Horizontal) {
        case TScroll::Up:
            home = heightHome;
            break;
        case TScroll::Down:
            home = 1 - heightHome;
            break;
        case TScroll::Left:
            home = widthHome;
            break;
        case TScroll::Right:
            home = 1 - widthHome;
            break;
        case TScroll::None:
            break;
        }
        // The hold is placed at (1 − pause) × home and then stretched back. With home 0.5 and
        // pause 0.2, the hold sits at 0.4 and p 1 gives 0.8 × 1.25 = 1.
        const float t = PausedProgress(p, (1 - pause) * home, pause, Still) * rate;
        // Up puts a point at BlockTop at t × SpanY − h/2: the frame's bottom edge at t 0, SpanY
        // above it at t 1. Down runs the same path the other way.
        if (effect.Vertical == TScroll::Up) dy = t * SpanY - BlockTop - h / 2;
        if (effect.Vertical == TScroll::Down) dy = SpanY - t * SpanY - BlockTop - h / 2;
        // Left puts the block's left side at the frame's right edge at t 0 and SpanX further left
        // at t 1. Right ends with the left side at the frame's right edge.
        if (effect.Horizontal == TScroll::Left) dx = w / 2 - t * SpanX - BlockLeft;
        if (effect.Horizontal == TScroll::Right) dx = t * SpanX - SpanX - BlockLeft + w / 2;
    } else if (effect.Motion == TMotion::Zoom && PhaseIn > 0) {
        // With PhaseIn 0.2 and p 0.1, the text is drawn at half its scale; it shrinks the same way
        // over the last part.
        if (p < PhaseIn) placement.Scale *= std::clamp(p / PhaseIn, 0.0f, 1.0f);
        if (p > PhaseOut) placement.Scale *= std::clamp((1 - p) / PhaseIn, 0.0f, 1.0f);
    }
    // The warp radius is a fraction of the half frame, in world units, taken after any zoom.
    switch (effect.Warp) {
    case TWarp::CylinderAcross:
        placement.Radius = h / 2 * placement.Scale * 0.9f;
        break;
    case TWarp::CylinderUpright:
        placement.Radius = w / 2 * placement.Scale * 0.9f;
        break;
    case TWarp::WaveAcross:
        placement.Radius = h / 2 * placement.Scale * 0.5f;
        break;
    case TWarp::WaveUpright:
        placement.Radius = w / 2 * placement.Scale * 0.5f;
        break;
    case TWarp::None:
        break;
    }

    if (WidestCell <= 0 && TallestCell <= 0) return;
    // The list is rebuilt every call, and the pen restarts from the layout's start point.
    VertexCount = 0;
    int x = StartX, y = StartY, seen = 0;
    for (int i = 0; i < GlyphCapacity; ++i) {
        const TTaloTextData& glyph = Glyphs[size_t(i)];
        // Only CR and LF move the pen to a new line; other empty records are skipped without
        // advancing the pen or counting in `seen`.
        if (glyph.GlyphChars.empty()) {
            if (glyph.GlyphCode == kLineFeed || glyph.GlyphCode == kCarriageReturn)
                BreakPen(i, x, y);
            continue;
        }
        float ox = 0, oy = 0;
        placement.SizeFactor = 1;
        if (effect.Motion == TMotion::Fly) {
            const TFlight flight = FlightOf(p, PhaseIn, PhaseOut, VisibleCount, seen, life,
                                            Data->ComeMode, Data->GoMode);
            if (flight.Flying) {
                const float px = float(x), py = float(y), f = flight.Factor;
                // The offset is the factor times the distance to one cell beyond an edge. With
                // frame height 480, tallest cell 40, pen y 100 and factor 0.5: toTop = (240 + 40 −
                // 100) × 0.5 = 90.
                const float toTop = (h / 2 + float(TallestCell) - py) * f;
                const float toBottom = (-h / 2 - float(TallestCell) - py) * f;
                const float toLeft = (-w / 2 - float(WidestCell) - px) * f;
                const float toRight = (w / 2 + float(WidestCell) - px) * f;
                switch (flight.Mode) {
                case fmTop:
                    oy = toTop;
                    break;
                case fmBottom:
                    oy = toBottom;
                    break;
                case fmLeft:
                    ox = toLeft;
                    break;
                case fmRight:
                    ox = toRight;
                    break;
                case fmTopLeft:
                    ox = toLeft, oy = toTop;
                    break;
                case fmBottomLeft:
                    ox = toLeft, oy = toBottom;
                    break;
                case fmTopRight:
                    ox = toRight, oy = toTop;
                    break;
                case fmBottomRight:
                    ox = toRight, oy = toBottom;
                    break;
                case fmGrow:
                    // Grow shrinks the quad instead of moving it: factor 0.25 gives size 0.75, and
                    // a factor of 1 or more gives size 0.
                    placement.SizeFactor = 1 - std::clamp(f, 0.0f, 1.0f);
                    break;
                default:
                    break;
                }
            }
        }
        const float px = float(x) + ox + dx, py = float(y) + oy + dy;
        // A character outside the frame or without a cell is left out, but the pen still advances
        // and `seen` still counts it, so the flight order follows the text.
        if (PlaceGlyph(i, px, py)) EmitGlyph(glyph, px, py, placement);
        AdvancePen(glyph, x, y);
        ++seen;
    }
}

} // namespace TaloAnimate
