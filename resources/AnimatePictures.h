// The pictures of the sprite decorations in the program folder's "Animate" folder, drawn from
// code: 128 × 128, 24-bit, pure black the transparent key. The soft ones (flares, shines and
// the bubble) also get their packed alpha mask (".bbb") beside the picture, of the same shape.
#pragma once

#include "Bitmap.h"

#include <string>
#include <vector>

// One family of pictures: Name1.bmp up to Name<Count>.bmp.
struct TAnimatePictureSet {
    const char* Name;
    int Count;
    bool Packed; // a ".bbb" mask beside each picture
};
const std::vector<TAnimatePictureSet>& AnimatePictureSets();

// Picture `number` (1 up to the set's count) of the set named `name`; empty for others.
talo::TBitmap AnimatePicture(const std::string& name, int number);

// Writes every picture (and mask) into `animateFolder` (ending with a separator), leaving
// files that already hold the same bytes alone. Needs a QGuiApplication (the Xi emblem is
// drawn with a font). False when a file could not be written.
bool MakeAnimatePictures(const std::string& animateFolder);
