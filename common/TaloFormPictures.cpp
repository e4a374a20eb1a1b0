/*
 * Builds a window picture's path as the program folder, FormPictureFolder, form and control, with
 * ".bmp" appended.
 */
#include "TaloFormPictures.h"

#include "Paths.h"

namespace TaloPublic {

std::string FormPictureFile(std::string_view form, std::string_view control) {
    std::string path = talo::ProgramFolder();
    path += FormPictureFolder;
    path += '/';
    path += form;
    path += '/';
    path += control;
    path += ".bmp";
    return path;
}

} // namespace TaloPublic
