// TTaloFormImage: the skin painter of one editor form. It composes the form's background in
// an off-screen 24-bit bitmap (the skin picture tiled in window coordinates, so that the
// forms continue one another's pattern), light-maps the form's decorative pictures onto it,
// turns image controls with a strip of state pictures into buttons (disabled, normal, hot and
// pressed looks), and makes an image control a recycle bin for timeline items.
#pragma once

#include "Bitmap.h"
#include "TaloImage.h"

#include <QPointer>
#include <QRect>

#include <cstdint>
#include <optional>
#include <string>

class QWidget;

// Light-maps `picture` onto `background` with its top left corner at `place`. Each channel of
// the background becomes background × picture ÷ key (held to 255) and stays as it is where the
// key's channel is 0, so pixels equal to the key change nothing, darker ones darken and
// lighter ones lighten. `key` is 0x00BBGGRR. Rows are taken from the picture's bottom row
// upwards and blending ends at the first row outside the background; columns outside it are
// left out.
void BlendRows(talo::TBitmap& background, const talo::TBitmap& picture, QPoint place, uint32_t key);

// Button pictures are vertical strips of cells as high as the control: cell 0 is shown, cells
// 1 to 4 hold the looks of the states below.
enum TButtonState { bsDisabled = 0, bsNormal = 1, bsHot = 2, bsPressed = 3 };

// What the recycle bin takes: a timeline item, which is marked for deletion and handed to the
// timeline to delete on its next refresh, or the timeline with a picked track, whose items are
// all deleted. The item and timeline widgets implement it; the drag's source is asked.
class TTaloRecyclable {
public:
    virtual ~TTaloRecyclable() = default;
    virtual bool CanRecycle() const = 0;
    virtual void Recycle() = 0;
};

class TTaloFormImage {
public:
    // Loads the tile when `tileFile` exists and lays the background image under the form's
    // other controls.
    TTaloFormImage(QWidget* form, int width, int height, const std::string& tileFile);
    ~TTaloFormImage();
    TTaloFormImage(const TTaloFormImage&) = delete;
    TTaloFormImage& operator=(const TTaloFormImage&) = delete;

    // A new size makes the off-screen bitmap anew (its content is undefined until painted);
    // the width is rounded up to a multiple of 4. The same size changes nothing.
    void SetSize(int width, int height);
    // The tile over the whole bitmap, or FormColor without a tile.
    void PaintBackground();
    // Shows the composed bitmap in the background image.
    void Flush();
    // Light-maps the control's picture onto the bitmap at the control's place.
    void BlendImage(QWidget* control);
    // Gives the control the blended look of its place; the bitmap stays as it was.
    void BlendAndCopyBack(QWidget* control);
    // Composes the control's state cells over the background, installs the button handlers,
    // brings it to the front and shows its enabled state.
    void MakeButton(QWidget* control);
    // Only for image controls: sets Enabled and shows the normal or the disabled look.
    static void SetEnabled(QWidget* control, bool enabled);
    // Only for image controls with the cell: a state below bsHot becomes bsNormal or
    // bsDisabled by the control's Enabled; the state's cell is copied into cell 0.
    static void SetButtonState(QWidget* control, int state);
    // Radio behaviour of a group of buttons: the down button is disabled and looks pressed
    // until another one goes down, which returns it to its normal, enabled look.
    void SetDown(QWidget* control, bool down);

    // Mouse handlers of the background and of the buttons.
    void BackgroundMouseMove();
    void ButtonMouseDown(TTaloImage& button);
    void ButtonMouseMove(TTaloImage& button);
    void ButtonMouseUp(TTaloImage& button);

    // Makes `image` (a button made by MakeButton) a drop target for timeline items.
    void InstallRecycleBin(TTaloImage* image);
    // Drag over: the bin looks hot; the drop is accepted for a recyclable source.
    bool RecycleDragOver(TTaloImage& bin, QObject* source);
    // Drop: the bin looks normal again and the source is recycled.
    bool RecycleDragDrop(TTaloImage& bin, QObject* source);

    // The control shown in its hot look, shared by all painters; null when none.
    static QWidget* HotControl();

    bool Ready = false;
    int Width = 0;
    int Height = 0;
    talo::TBitmap Bitmap; // the background being composed
    QPointer<TTaloImage> Background;
    QWidget* Form;
    QImage Tile;
    std::string TileFile;
    QPointer<QWidget> DownButton;

private:
    // Where the control lies on the form; nothing when it is not on the form.
    std::optional<QRect> PlaceOf(QWidget* control) const;
};
