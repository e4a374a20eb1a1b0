// The generated pictures of the program folder: the starter frames and masks of the frame
// folder, the background and transition sample pictures, and the skin picture. Files are
// rewritten only when their content changed, so a rebuild leaves them alone.
#pragma once

#include <string>

// Frames (.Hfm, .Sfm) and masks (.Ho, .So) of six shapes, and two plain frame pictures.
bool MakeFrameResources(const std::string& frameDirectory);
// The background picture, the two transition sample pictures and the skin picture.
bool MakePictureResources(const std::string& backPhoto, const std::string& samplePhoto1,
                          const std::string& samplePhoto2, const std::string& skinPicture);
