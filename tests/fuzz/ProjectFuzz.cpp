// Project files (".kv4") loaded into a timeline as batch making loads them, without questions,
// and a project that loads previewed for a few frames.
#include "FuzzEditor.h"
#include "FuzzInput.h"
#include "FuzzPreview.h"
#include "TaloProgramImage.h"
#include "TaloProjectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzing::TEditor editor;
    editor.Clean();
    const std::string path = fuzzing::InputFile(data, size, ".kv4");
    TTaloProgramImage timeline{800, 200};
    if (TaloProject::LoadProject(timeline, path, false)) fuzzing::PreviewFrames(timeline);
    return 0;
}
