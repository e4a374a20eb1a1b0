// The time ruler and the track bands of the program timeline: the ruler scale of each ruler
// unit, where the four tracks lie, the ruler's ticks and labels, the track titles, and the
// arithmetic of the horizontal scroll bar. Drawing goes into a QImage; no widget is involved.
#pragma once

#include <QImage>

#include <string>

// Ticks and labels of the ruler for one ruler unit.
struct TRulerScale {
    int PixelsPerTick = 10; // px between two minor ticks
    int SecondsPerTick = 1; // seconds between two minor ticks
    int TicksPerLabel = 10; // minor ticks from one label to the next
    int LabelSpacing = 100; // px between two labels

    // By the setting RulerUnit (and AviFrameRate for the frame unit).
    static TRulerScale Current();
    static TRulerScale For(int rulerUnit, int frameRate);
};

// The time of label number `label` (from 0) of a ruler image whose left edge lies at
// `imageLeft` on the surface, seconds.
int RulerLabelSeconds(const TRulerScale& scale, int imageLeft, int label);
// "m：s\"": minutes, a full-width colon, seconds without a leading zero, a double quote.
std::string RulerLabelText(int seconds);

// The bands of the timeline image, y from its top. d is the image height less the scroll bar.
struct TTrackGeometry {
    static constexpr int RulerHeight = 20;
    // The top band of decorations starts below the ruler; decorations keep below this y.
    static constexpr int DecorationMinTop = 23;
    static constexpr int PhotoHeight = 48, MusicHeight = 17, DecorationHeight = 18;

    int ImageHeight = 0;
    int Track1Top = 0, Track2Top = 0, Track3Top = 0, Track4Height = 0;

    static TTrackGeometry For(int imageHeight, int scrollBarHeight);
    // 1 to 4 for the tracks, 5 for the ruler, 0 elsewhere.
    int HitTrack(int y) const;
};

// Minor and major ticks over the whole image, the optional tick lines (setting DrawRulerLine)
// and the track separators.
void DrawRulerTicks(QImage& image, const TRulerScale& scale, const TTrackGeometry& tracks);
// The labels of a ruler image whose left edge lies at `imageLeft` on the surface; the label
// strip is first restored from `background` (the same image without labels).
void DrawRulerLabels(QImage& image, const QImage& background, const TRulerScale& scale,
                     int imageLeft);
// The titles of the tracks, repeated along the image in shades of the window colour.
void DrawTrackTitles(QImage& image, const TTrackGeometry& tracks);

// The scroll bar under the timeline.
struct TTimelineScroll {
    int SurfaceWidth = 0; // px
    int ParentWidth = 0;  // visible width, px
    int TrackWidth = 0;   // the scroll bar's width, px
    int ThumbWidth = 0;

    // The offset held within 0..SurfaceWidth − ParentWidth.
    int Clamp(int offset) const;
    // The thumb's left for a scroll offset.
    int ThumbLeftFor(int offset) const;
    // The scroll offset for a thumb dragged to `thumbLeft` (held within its track).
    int OffsetForThumb(int thumbLeft) const;
    int ClampThumb(int thumbLeft) const;
    // The scroll offset that keeps surface x at least `margin` px inside the visible part;
    // `offset` when it already is.
    int OffsetToShow(int offset, int x, int margin) const;
};

// Where the ruler image (twice the visible width) lies for a scroll offset: a whole number of
// label pages, so the labels continue across page boundaries.
int RulerImageLeft(int offset, int parentWidth, const TRulerScale& scale);
