/*
 * Builds and drives the widgets of one TTaloProgramImage timeline: a surface that slides left by
 * the scroll offset, and a scroll bar under it. The surface carries the ruler image, the items'
 * widgets and the play-cursor controls. Mouse and drag events on these widgets go to the model,
 * and the model calls back through the TTaloTimelineView overrides to move and repaint them. The
 * ruler image is twice the visible width and only jumps by whole label pages, rewriting its labels
 * from a saved label-free copy. The constructor creates every child before the first
 * LayoutChanged, Scrolled and ArmMoved, each of which returns early while its widgets are null.
 */
#include "TaloProgramView.h"

#include "Paths.h"
#include "SystemColors.h"
#include "TaloImage.h"
#include "TaloItemWidget.h"
#include "TaloLEDImage.h"
#include "TaloPublic.h"
#include "TaloPublicResources.h"

#include <QAction>
#include <QBitmap>
#include <QDrag>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using TaloPublic::MsToUnits;

namespace {

using talo::ToQColor;

// An item's widget that can also be dropped on the recycle bin.
class TTimelineItemWidget : public TTaloItemWidget, public TTaloRecyclable {
public:
    TTimelineItemWidget(TTaloIBaseAnimate* item, QWidget* surface, QWidget* timelineControl,
                        TTaloProgramImage& timeline)
        : TTaloItemWidget(item, surface, timelineControl), timeline_(timeline) {}

    bool CanRecycle() const override { return Item() != nullptr; }
    void Recycle() override { timeline_.RecycleItem(Item()); }

private:
    TTaloProgramImage& timeline_;
};

// A template picture on an image control: its size, and transparent where it has the colour
// of its bottom-left pixel.
void CopyMarkerImage(const QImage& picture, TTaloImage& image) {
    // A null picture leaves the control untouched, with its default size and no mask.
    if (picture.isNull()) return;
    image.SetPicture(picture);
    image.resize(picture.size());
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    // The key is read after the conversion to RGB32, so it matches the pixels the mask is made
    // from.
    const QRgb key = rgb.pixel(0, rgb.height() - 1);
    // The mask image marks key pixels with index 1, which QBitmap reads as its clear colour:
    // MaskInColor is what leaves the key colour out of the widget.
    image.setMask(QBitmap::fromImage(rgb.createMaskFromColor(key, Qt::MaskInColor)));
    image.setCursor(Qt::SizeHorCursor);
}

QImage DrawnPicture(int width, int height, const std::function<void(QPainter&)>& draw) {
    // Each picture starts filled with magenta, the bottom-left key that CopyMarkerImage makes
    // transparent.
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(QColor(255, 0, 255)); // the transparent colour, at the bottom left
    QPainter painter(&picture);
    // With antialiasing off, every pixel is either the key or a drawn colour, so no blended fringe
    // stays visible around the mask.
    painter.setRenderHint(QPainter::Antialiasing, false);
    draw(painter);
    return picture;
}

} // namespace

TTimelinePictures TTimelinePictures::Drawn() {
    TTimelinePictures p;
    p.Cursor = DrawnPicture(40, 12, [](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(220, 0, 0));
        painter.drawPolygon(QPolygon({{8, 0}, {31, 0}, {20, 11}}));
    });
    // The two markers differ only in colour and in whether the 12 px square sits right (x 20) or
    // left (x 8) of the pointer centred on x 20.
    auto marker = [](QColor colour, bool start) {
        return DrawnPicture(40, 19, [=](QPainter& painter) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawRect(start ? 20 : 8, 0, 12, 12);
            painter.drawPolygon(QPolygon({{14, 12}, {26, 12}, {20, 18}}));
        });
    };
    p.StartMarker = marker(QColor(0, 160, 0), true);
    p.EndMarker = marker(QColor(0, 0, 200), false);
    p.Thumb = DrawnPicture(42, 12, [](QPainter& painter) {
        painter.fillRect(0, 0, 42, 12, QColor(120, 120, 140));
        painter.setPen(QColor(230, 230, 240));
        painter.drawRect(0, 0, 41, 11);
    });
    p.ScrollTrack = DrawnPicture(42, 12, [](QPainter& painter) {
        painter.fillRect(0, 0, 42, 12, QColor(60, 60, 70));
        painter.setPen(QColor(90, 90, 100));
        painter.drawLine(0, 6, 41, 6);
    });
    p.BackgroundFile = TaloPublic::BackFaceBmpFile;
    return p;
}

// The scrolling surface: it carries the ruler image, the items and the arm, and takes drops.
class TTaloProgramView::TSurface : public QWidget {
public:
    TSurface(TTaloProgramView& view, QWidget* parent) : QWidget(parent), view_(view) {
        setAcceptDrops(true);
        // The background fill uses the window colour from the palette that the view sets on the
        // surface.
        setAutoFillBackground(true);
    }

protected:
    // A widget that ignores the enter gets no moves until the drag leaves it again, so the
    // enter takes any browser payload; each position then decides on its own.
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (view_.SurfaceMayTake(*event))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        // Refused only at this point: the track under the next position may take the drop.
        if (view_.SurfaceDragOver(*event))
            event->acceptProposedAction();
        else
            event->ignore(QRect(event->position().toPoint(), QSize(1, 1)));
    }
    // The drop is taken only where SurfaceDragDrop's own drag-over test passes at the drop point.
    void dropEvent(QDropEvent* event) override {
        if (view_.SurfaceDragDrop(*event))
            event->acceptProposedAction();
        else
            event->ignore();
    }

private:
    TTaloProgramView& view_;
};

TTaloProgramView::TTaloProgramView(TTaloProgramImage& timeline, QWidget* parentPanel,
                                   const TTimelinePictures& pictures)
    : QWidget(parentPanel), timeline_(timeline) {
    // Without a panel, the size comes from the timeline's stored parent size.
    setGeometry(0, 0, parentPanel ? parentPanel->width() : timeline.ParentWidth,
                parentPanel ? parentPanel->height() : timeline.ParentHeight);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ToQColor(TaloPublic::FormColor));
    surface_ = new TSurface(*this, this);
    surface_->setPalette(colours);

    // The ruler image lies under everything on the surface, so its presses stand for presses on
    // empty timeline space.
    ruler_ = new TTaloImage(surface_);
    ruler_->OnMouseDown = [this](TTaloImage& image, QMouseEvent& event) {
        const QPoint at = image.mapTo(surface_, event.position().toPoint());
        // Only a left press arms the drag-out below; the model hears of a press with any button,
        // by its surface y.
        backgroundPressed_ = event.button() == Qt::LeftButton;
        timeline_.BackgroundMouseDown(at.y());
    };
    ruler_->OnMouseMove = [this](TTaloImage& image, QMouseEvent& event) {
        // Dragging the timeline out above its top carries it towards the recycle bin.
        if (backgroundPressed_ && (event.buttons() & Qt::LeftButton) &&
            image.mapTo(this, event.position().toPoint()).y() < 0) {
            // The flag is cleared before the drag starts, so one press starts at most one drag
            // while exec runs.
            backgroundPressed_ = false;
            StartTimelineDrag();
        }
    };
    ruler_->OnMouseUp = [this](TTaloImage&, QMouseEvent&) { backgroundPressed_ = false; };

    // A background file that is not found leaves tile_ null, and PaintRuler then fills with
    // FormColor.
    if (!pictures.BackgroundFile.empty()) {
        const std::string found = talo::FindExistingFile(pictures.BackgroundFile);
        if (!found.empty()) tile_.load(QString::fromStdString(found));
    }
    MakeScrollBar(pictures);
    MakeArmControls(pictures);
    // The model gets the panel size and this view before the first layout, which reads the model's
    // sizes.
    timeline_.SetParentSize(width(), height());
    timeline_.SetView(this);
    LayoutChanged();
    Scrolled();
    ArmMoved();
}

TTaloProgramView::~TTaloProgramView() {
    // Clears the model's view only while it still points here, so a view set later is kept.
    if (timeline_.View() == this) timeline_.SetView(nullptr);
}

QWidget* TTaloProgramView::Thumb() const {
    return thumb_;
}

void TTaloProgramView::BindPreview(TTaloImage* preview, QAction* savePhotoItem) {
    preview_ = preview;
    savePhotoItem_ = savePhotoItem;
    // The menu item only triggers the model's save; the item's visibility follows ShowPreview.
    if (savePhotoItem_)
        QObject::connect(savePhotoItem_, &QAction::triggered, this,
                         [this] { timeline_.SavePhotoPositionClick(); });
    if (!preview_) return;
    auto size = [](TTaloImage& image) { return std::pair{image.width(), image.height()}; };
    preview_->OnMouseDown = [this, size](TTaloImage& image, QMouseEvent& event) {
        if (!image.isEnabled()) return;
        const auto [w, h] = size(image);
        const QPoint at = event.position().toPoint();
        timeline_.PreviewMouseDown(event.button() == Qt::LeftButton, at.x(), at.y(), w, h);
    };
    preview_->OnMouseMove = [this, size](TTaloImage& image, QMouseEvent& event) {
        const auto [w, h] = size(image);
        const QPoint at = event.position().toPoint();
        // A disabled preview, or one with no photo, clears the cursor, and the model gets no move.
        if (!image.isEnabled() || !timeline_.PreviewPhoto()) {
            image.unsetCursor();
            return;
        }
        // The hit code from PreviewMouseMove selects the cursor from this ten-entry table.
        static const Qt::CursorShape shapes[] = {
            Qt::ArrowCursor,     Qt::SizeHorCursor,   Qt::SizeHorCursor,   Qt::SizeVerCursor,
            Qt::SizeVerCursor,   Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeBDiagCursor,
            Qt::SizeFDiagCursor, Qt::SizeAllCursor,
        };
        image.setCursor(shapes[timeline_.PreviewMouseMove(at.x(), at.y(), w, h)]);
    };
    preview_->OnMouseUp = [this](TTaloImage&, QMouseEvent&) { timeline_.PreviewMouseUp(); };
    // The preview starts hidden, and so does the save-photo item, until the model shows a picture.
    ShowPreview(nullptr);
}

// ---- Controls of the arm and the scroll bar ----

void TTaloProgramView::BindArm(TTaloImage* control, TTaloArm::TControl which) {
    // Each control reports x in its own coordinates, and `which` tells the arm which part is
    // moving.
    control->OnMouseDown = [this, which](TTaloImage&, QMouseEvent& event) {
        timeline_.Arm->MouseDown(which, event.position().toPoint().x());
    };
    control->OnMouseMove = [this, which](TTaloImage&, QMouseEvent& event) {
        timeline_.Arm->MouseMove(which, event.position().toPoint().x());
    };
    control->OnMouseUp = [this, which](TTaloImage&, QMouseEvent& event) {
        timeline_.Arm->MouseUp(which, event.position().toPoint().x());
    };
}

void TTaloProgramView::MakeArmControls(const TTimelinePictures& pictures) {
    line_ = new TTaloImage(surface_);
    // The line is a stretched 1×1 red picture, so any height ArmMoved gives it shows as a solid
    // line.
    line_->Stretch = true;
    QImage red(1, 1, QImage::Format_RGB888);
    red.fill(QColor(255, 0, 0));
    line_->SetPicture(red);
    line_->setCursor(Qt::SizeHorCursor);
    BindArm(line_, TTaloArm::ctLine);
    startMarker_ = new TTaloImage(surface_);
    endMarker_ = new TTaloImage(surface_);
    head_ = new TTaloImage(surface_);
    CopyMarkerImage(pictures.StartMarker, *startMarker_);
    CopyMarkerImage(pictures.EndMarker, *endMarker_);
    CopyMarkerImage(pictures.Cursor, *head_);
    startMarker_->setToolTip(QStringLiteral("播放开始"));
    endMarker_->setToolTip(QStringLiteral("播放结束"));
    BindArm(startMarker_, TTaloArm::ctStartMarker);
    BindArm(endMarker_, TTaloArm::ctEndMarker);
    BindArm(head_, TTaloArm::ctHead);
    // Called after CopyMarkerImage has sized the widgets, so the arm gets the pictures' widths;
    // with a null picture, these are the widget's default width.
    timeline_.Arm->SetPictureWidths(head_->width(), startMarker_->width());
}

void TTaloProgramView::MakeScrollBar(const TTimelinePictures& pictures) {
    scrollBar_ = new QWidget(this);
    track_ = new TTaloImage(scrollBar_);
    track_->Stretch = true;
    track_->SetPicture(pictures.ScrollTrack);
    thumb_ = new TTaloImage(scrollBar_);
    thumb_->SetPicture(pictures.Thumb);
    thumb_->resize(pictures.Thumb.size());
    // The thumb picture's height, at least 1, becomes the bar's height in the model, which
    // PlaceThumb reads.
    timeline_.ScrollBarHeight = std::max(1, pictures.Thumb.height());
    thumb_->OnMouseDown = [this](TTaloImage&, QMouseEvent& event) {
        // The press x is in the thumb's coordinates, so thumb x + move x − press x is where its
        // left edge should go.
        thumbPressX_ = event.position().toPoint().x();
        thumbDragging_ = true;
    };
    thumb_->OnMouseMove = [this](TTaloImage&, QMouseEvent& event) {
        if (!thumbDragging_) return;
        // Built fresh on each move from the current widths, with the whole bar as the track.
        const TTimelineScroll scroll{timeline_.SurfaceWidthPx, width(), scrollBar_->width(),
                                     thumb_->width()};
        const int left =
            scroll.ClampThumb(thumb_->x() + event.position().toPoint().x() - thumbPressX_);
        // PlaceThumb leaves the thumb alone while dragging, so here it follows the clamped pointer
        // rather than the thumb place derived from the rounded offset.
        timeline_.ScrollTo(scroll.OffsetForThumb(left));
        thumb_->move(left, thumb_->y());
    };
    thumb_->OnMouseUp = [this](TTaloImage&, QMouseEvent&) { thumbDragging_ = false; };
}

void TTaloProgramView::PlaceThumb() {
    const int barHeight = timeline_.ScrollBarHeight;
    // The bar covers the view's bottom barHeight rows, and the track picture is centred vertically
    // in it.
    scrollBar_->setGeometry(0, height() - barHeight, width(), barHeight);
    track_->setGeometry(0, (barHeight - track_->Picture().height()) / 2, width(),
                        std::max(1, track_->Picture().height()));
    const TTimelineScroll scroll{timeline_.SurfaceWidthPx, width(), width(), thumb_->width()};
    if (!thumbDragging_) thumb_->move(scroll.ThumbLeftFor(timeline_.ScrollOffset), -1);
    // The thumb is hidden when the surface fits in the view.
    thumb_->setVisible(timeline_.SurfaceWidthPx > width());
    // Raised so the bar and thumb stay above the surface, which is also a child of the view.
    scrollBar_->raise();
    thumb_->raise();
}

// ---- TTaloTimelineView ----

void TTaloProgramView::ItemAdded(TTaloIBaseAnimate& item) {
    // Each item gets a hidden widget and takes ownership of it through SetView.
    auto widget = std::make_unique<TTimelineItemWidget>(&item, surface_, this, timeline_);
    widget->setVisible(false);
    item.SetView(std::move(widget));
}

void TTaloProgramView::LayoutChanged() {
    if (!surface_) return;
    // The surface sits at minus the scroll offset, as wide as the model's surface and at least 1
    // px. The ruler, the thumb and the arm are then all refreshed.
    surface_->setGeometry(-timeline_.ScrollOffset, 0, std::max(1, timeline_.SurfaceWidthPx),
                          height());
    PaintRuler();
    PlaceThumb();
    ArmMoved();
}

void TTaloProgramView::PaintRuler() {
    // Twice the view's width, so the image covers the view at any offset within its label page
    // (see RulerImageLeft).
    const int w = std::max(1, 2 * width()), h = std::max(1, height());
    QImage image(w, h, QImage::Format_RGB888);
    if (!tile_.isNull()) {
        // Tiles line up with the surface's origin, whatever page the image shows.
        QPainter painter(&image);
        painter.drawTiledPixmap(image.rect(), QPixmap::fromImage(tile_),
                                QPoint(rulerLeft_ % tile_.width(), 0));
    } else {
        image.fill(ToQColor(TaloPublic::FormColor));
    }
    DrawTrackTitles(image, timeline_.Tracks);
    DrawRulerTicks(image, TRulerScale::Current(), timeline_.Tracks);
    // This label-free copy is what DrawRulerLabels, here and in RulerFollow, restores the label
    // strip from.
    rulerBackground_ = image.copy();
    DrawRulerLabels(image, rulerBackground_, TRulerScale::Current(), rulerLeft_);
    ruler_->SetPicture(image);
    ruler_->setGeometry(rulerLeft_, 0, w, h);
    // Lowered so the items' widgets and the arm controls on the surface stay above it.
    ruler_->lower();
}

void TTaloProgramView::RulerFollow() {
    const int left = RulerImageLeft(timeline_.ScrollOffset, width(), TRulerScale::Current());
    // Nothing changes until the scroll enters another label page. The image then moves to that
    // page, and only its labels are rewritten, into the picture it holds.
    if (left == rulerLeft_) return;
    rulerLeft_ = left;
    ruler_->move(rulerLeft_, 0);
    DrawRulerLabels(ruler_->PictureRef(), rulerBackground_, TRulerScale::Current(), rulerLeft_);
    ruler_->Changed();
}

void TTaloProgramView::Scrolled() {
    if (!surface_) return;
    // Only the surface moves; the ruler image and the arm controls on it move with it.
    surface_->move(-timeline_.ScrollOffset, 0);
    RulerFollow();
    PlaceThumb();
}

void TTaloProgramView::ArmMoved() {
    if (!line_) return;
    const TTaloArm& arm = *timeline_.Arm;
    // Arm positions are surface coordinates, since the controls are children of the surface; the
    // line spans the view's full height.
    line_->setGeometry(arm.LineLeft, 0, TTaloArm::LineWidth, height());
    head_->move(arm.HeadLeft, 0);
    startMarker_->move(arm.StartMarkerLeft, 0);
    endMarker_->move(arm.EndMarkerLeft, 0);
    BringCursorToFront();
}

void TTaloProgramView::BringCursorToFront() {
    if (!line_) return;
    line_->raise();
    startMarker_->raise();
    endMarker_->raise();
    // The head is raised last, so it ends above the line and both markers.
    head_->raise();
}

void TTaloProgramView::ShowTime(int ms) {
    ShowLedTime(ms);
}

void TTaloProgramView::ShowPreview(const talo::TBitmap* picture) {
    // The save-photo item shows only while there is a picture, even when no preview is bound.
    if (savePhotoItem_) savePhotoItem_->setVisible(picture != nullptr);
    if (!preview_) return;
    preview_->setVisible(picture != nullptr);
    if (!picture) return;
    // The picture is kept so each rubber band is drawn on a fresh copy of it.
    previewPicture_ = picture->ToImage();
    preview_->Stretch = true;
    preview_->SetPicture(previewPicture_);
}

void TTaloProgramView::ShowRubberBand(const ZonFiles::TRect* band) {
    if (!preview_ || previewPicture_.isNull()) return;
    // Every call starts from the stored picture, so the previous band disappears; a null band
    // shows the plain picture.
    QImage shown = previewPicture_.convertToFormat(QImage::Format_RGB32);
    if (band) {
        // An inverting pen shows on any picture.
        QPainter painter(&shown);
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.setPen(Qt::white);
        // Width − 1 and Height − 1 are used because a 1 px pen makes drawRect cover one pixel more
        // than the size it is given.
        painter.drawRect(band->Left, band->Top, band->Width() - 1, band->Height() - 1);
    }
    preview_->SetPicture(shown);
}

void TTaloProgramView::OpenItemDialog(TTaloIBaseAnimate& item, int screenX, int screenY) {
    if (OnItemDialog) OnItemDialog(item, screenX, screenY);
}

// ---- Recycling and drops ----

bool TTaloProgramView::CanRecycle() const {
    // A PickedTrack outside 1..TrackCount, such as 0, offers nothing to recycle.
    return timeline_.PickedTrack >= 1 && timeline_.PickedTrack <= TTaloProgramImage::TrackCount;
}

void TTaloProgramView::Recycle() {
    timeline_.RecyclePickedTrack();
}

void TTaloProgramView::StartTimelineDrag() {
    auto* drag = new QDrag(this);
    // The payload is empty, so only the drag's source tells it apart; SurfaceMayTake refuses drags
    // whose source is this view. exec blocks until the drop or the cancel.
    drag->setMimeData(new QMimeData);
    drag->exec(Qt::MoveAction);
}

bool TTaloProgramView::SurfaceMayTake(const QDropEvent& event) const {
    // Only the media browser drops files on the timeline itself.
    if (TTaloItemWidget::ItemOfDrag(&event) || event.source() == this) return false;
    return PathsOfMimeData(event.mimeData()).has_value();
}

bool TTaloProgramView::SurfaceDragOver(QDropEvent& event) {
    if (!SurfaceMayTake(event)) return false;
    const QPoint at = event.position().toPoint();
    // The paths are present here, since SurfaceMayTake has just found them.
    return timeline_.DragOver(at.x(), at.y(), *PathsOfMimeData(event.mimeData()));
}

bool TTaloProgramView::SurfaceDragDrop(QDropEvent& event) {
    // Repeats the drag-over test at the drop point, so a drop lands only where a move there would
    // be accepted.
    if (!SurfaceDragOver(event)) return false;
    const QPoint at = event.position().toPoint();
    timeline_.DragDrop(at.x(), at.y(), *PathsOfMimeData(event.mimeData()));
    return true;
}

void TTaloProgramView::resizeEvent(QResizeEvent*) {
    // The model is resized first, so the layout uses the new size; Scrolled then reapplies the
    // offset and the ruler page.
    timeline_.SetParentSize(width(), height());
    LayoutChanged();
    Scrolled();
}
