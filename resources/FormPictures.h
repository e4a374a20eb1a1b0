// The pictures of the programs' own windows, drawn from code: the main window's frame pieces,
// button strips and LED digits and face, the about box's title picture and the bins of the batch
// dialog and the extraction tool, and the karaoke timing tool's lyric picture.
#pragma once

#include <string>

// Writes every picture under the program folder set with talo::SetProgramFolder. Needs a
// QGuiApplication (the title picture has text). False when a file could not be written.
bool MakeFormPictures();
