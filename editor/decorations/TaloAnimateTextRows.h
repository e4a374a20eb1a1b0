// The tables the subtitle text is driven by: one row per layout (start point, how CR, LF and
// a character move the pen, the block the text occupies) and one row per motion effect (scroll
// directions, warp, what the duration follows, light direction).
#pragma once

#include "kvD3D8.h"

namespace TaloAnimate {

class TTaloTextTexture;

enum class TLineFeed { None, ToStart, CentreNextLine, RightNextLine, ColumnRight, ColumnLeft };
enum class TReturn { None, RowDown, ToStart };
enum class TAdvance { None, Right, Down };

struct TTaloExtents {
    float SpanX = 0, SpanY = 0, BlockLeft = 0, BlockTop = 0;
};

struct TTaloLayoutRow {
    int (*StartX)(const TTaloTextTexture&);
    int (*StartY)(const TTaloTextTexture&);
    TLineFeed LineFeed;
    TReturn Return;
    TAdvance Advance;
    // The spans before the frame is added, and the block's top left.
    TTaloExtents (*Extents)(const TTaloTextTexture&);
};
// The row of `state`; a state beyond the nine starts at the centre and never moves.
const TTaloLayoutRow& LayoutRowOf(int state);

enum class TScroll { None, Up, Down, Left, Right };
enum class TWarp { None, CylinderAcross, CylinderUpright, WaveAcross, WaveUpright };
enum class TDurationBy { SpanY, SpanX, Characters, Frame, TwoFrames };
enum class TMotion { Scroll, Fly, Zoom, Page };

struct TTaloEffectRow {
    TMotion Motion;
    TScroll Vertical, Horizontal;
    TWarp Warp;
    bool BackFaces;
    TDurationBy Duration;
    D3DVECTOR LightDirection;
};
// The row of `effect`; an effect beyond the nineteen stands still and lasts as the page does.
const TTaloEffectRow& EffectRowOf(int effect);

} // namespace TaloAnimate
