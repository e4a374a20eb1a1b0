// TTaloProgramView: the widgets of the program timeline. It fills the program panel's base
// panel with the scrolling surface (ruler and track titles, the items' widgets, the play
// cursor and range markers), the scroll bar under it, takes drops from the media browser,
// binds the main preview picture for editing a picture's window, and can itself be dropped on
// the recycle bin to empty the track picked last. Every user action goes to the timeline model.
#pragma once

#include "TaloFormImage.h"
#include "TaloProgramImage.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QAction;
class TTaloImage;

// The pictures the program panel gives the timeline: the cursor head and the two range
// markers (their bottom-left pixel is the transparent colour), the scroll thumb and track,
// and the skin picture tiled behind the ruler. Missing pictures are drawn by Drawn().
struct TTimelinePictures {
    QImage Cursor, StartMarker, EndMarker, Thumb, ScrollTrack;
    std::string BackgroundFile;

    static TTimelinePictures Drawn();
};

class TTaloProgramView : public QWidget, public TTaloTimelineView, public TTaloRecyclable {
public:
    // Fills `parentPanel` and shows `timeline`, which it sizes to the panel. The view is freed
    // before the timeline it shows.
    TTaloProgramView(TTaloProgramImage& timeline, QWidget* parentPanel,
                     const TTimelinePictures& pictures = TTimelinePictures::Drawn());
    ~TTaloProgramView() override;

    // The main preview picture and its "保存照片位置" menu item; both may be null.
    void BindPreview(TTaloImage* preview, QAction* savePhotoItem);
    // Opens an item's parameter dialog (right button on an item).
    std::function<void(TTaloIBaseAnimate&, int, int)> OnItemDialog;

    TTaloProgramImage& Timeline() { return timeline_; }
    QWidget* Surface() const { return surface_; }
    TTaloImage* RulerImage() const { return ruler_; }
    QWidget* Thumb() const;
    // Where the ruler image lies on the surface now.
    int RulerLeft() const { return rulerLeft_; }

    // TTaloTimelineView
    void ItemAdded(TTaloIBaseAnimate& item) override;
    void LayoutChanged() override;
    void Scrolled() override;
    void ArmMoved() override;
    void BringCursorToFront() override;
    void ShowTime(int ms) override;
    void ShowPreview(const talo::TBitmap* picture) override;
    void ShowRubberBand(const ZonFiles::TRect* band) override;
    void OpenItemDialog(TTaloIBaseAnimate& item, int screenX, int screenY) override;

    // TTaloRecyclable: the timeline dragged onto the bin empties the track picked last.
    bool CanRecycle() const override;
    void Recycle() override;

    // Drops from the media browser, at surface coordinates: whether a drag's payload is one
    // the timeline takes somewhere, and whether it takes it at the event's point.
    bool SurfaceMayTake(const QDropEvent& event) const;
    bool SurfaceDragOver(QDropEvent& event);
    bool SurfaceDragDrop(QDropEvent& event);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class TSurface;
    void PaintRuler();
    void RulerFollow();
    void PlaceThumb();
    void MakeArmControls(const TTimelinePictures& pictures);
    void MakeScrollBar(const TTimelinePictures& pictures);
    void BindArm(TTaloImage* control, TTaloArm::TControl which);
    void StartTimelineDrag();

    TTaloProgramImage& timeline_;
    QWidget* surface_ = nullptr;
    TTaloImage* ruler_ = nullptr;
    QImage rulerBackground_; // the ruler image without labels
    QImage tile_;
    int rulerLeft_ = 0;
    TTaloImage *head_ = nullptr, *startMarker_ = nullptr, *endMarker_ = nullptr;
    TTaloImage* line_ = nullptr;
    QWidget* scrollBar_ = nullptr;
    TTaloImage *track_ = nullptr, *thumb_ = nullptr;
    int thumbPressX_ = 0;
    bool thumbDragging_ = false;
    bool backgroundPressed_ = false;
    QPointer<TTaloImage> preview_;
    QPointer<QAction> savePhotoItem_;
    QImage previewPicture_; // the picture shown before a rubber band is drawn over it
};
