// The picture editor's model: a working picture with one level of undo, the six transforms
// (three rotations, two mirrors, a crop), the conversion of a crop selection from the screen to
// picture pixels, and saving the result as a BMP beside the edited file without ever losing a
// file that was there. The form TFormPictureEditer shows it and hands it the user's actions.
#pragma once

#include "Bitmap.h"
#include "ZonFiles.h"

#include <optional>
#include <string>

namespace TaloPictureEdit {

enum TTransformKind : int {
    tkRotateClockwise = 1,
    tkRotateCounterClockwise = 2,
    tkRotate180 = 3,
    tkMirrorLeftRight = 4,
    tkFlipTopBottom = 5,
    tkCrop = 6,
};

// A selection smaller than this many picture pixels in either direction crops nothing, and a
// picture smaller than this either way cannot be cropped.
constexpr int MinCropPixels = 5;

// The transformed picture. Rotations by 90 degrees swap width and height; a crop copies
// `crop` (picture pixels, right and bottom exclusive, inside the picture) at its size.
talo::TBitmap Transformed(const talo::TBitmap& picture, TTransformKind kind,
                          const ZonFiles::TRect& crop = {});

// The picture rectangle that a drag from `from` to `to` selects on a picture of `width` ×
// `height` shown in `display` (control pixels; the points lie inside it): each coordinate is
// scaled from the display to the picture and truncated, a reversed drag is put in order. None
// when the result is under MinCropPixels either way (a click, a slip of the mouse).
std::optional<ZonFiles::TRect> CropOf(int fromX, int fromY, int toX, int toY,
                                      const ZonFiles::TRect& display, int width, int height);

// The name a picture edited from `name` is saved under: a BMP name is kept; any other name
// takes the extension ".bmp" unless a file of that name exists, then the first free of
// "x(2).bmp", "x(3).bmp", ... A name too long for the folder with its new ending is fitted
// (talo::FitDerivedName).
std::string SaveTargetFor(const std::string& name);
// Where a BMP's first version is kept: the whole name + "备份" + ".bmp", fitted to the folder's
// name limit (talo::FitDerivedName) when the whole name leaves no room.
std::string BackupNameOf(const std::string& bmpName);

// Writes `picture` as a 24-bit BMP to SaveTargetFor(name) and answers the file written ("" when
// it failed). Before a BMP is replaced for the first time it is copied whole to its backup name
// (a temporary file, then a rename); a backup is never replaced unless it is a cut-short copy of
// the BMP, and the BMP is not touched when its backup could not be written.
std::string SavePicture(const talo::TBitmap& picture, const std::string& name);

class TPictureEdit {
public:
    // Loads a picture at its full size, a photo of more than talo::MaxPicturePixels at the
    // largest scale that fits (only JPEGs are read so; saving one writes a BMP beside it and
    // never replaces the photo); false (and nothing changed) for a missing or undecodable file.
    // There is nothing to undo after it.
    bool Load(const std::string& file);
    // Applies a transform; the working picture becomes the undo picture. Nothing without a
    // picture, or for a crop outside it.
    void Transform(TTransformKind kind, const ZonFiles::TRect& crop = {});
    // The undo picture becomes the working one, once.
    bool Undo();
    // Saves the working picture for `name` (SavePicture); the file written, "" on failure.
    std::string Save(const std::string& name);

    const talo::TBitmap& Working() const { return working_; }
    bool CanUndo() const { return !undo_.Empty(); }
    bool CanCrop() const {
        return working_.Width() >= MinCropPixels && working_.Height() >= MinCropPixels;
    }

    std::string LoadedFile;
    std::string LastSavedFile;
    bool Modified = false; // a transform was applied

private:
    talo::TBitmap working_, undo_;
};

} // namespace TaloPictureEdit
