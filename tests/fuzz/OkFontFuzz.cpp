// The karaoke default-style file "OkFont.old", read over the built-in styles as every new style
// set reads it. A file that is refused must leave the built-in styles as they were.
#include "FuzzInput.h"
#include "TaloAnimateOkType.h"
#include "TaloPublic.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using TaloAnimate::TTaloOkType;
    TaloPublic::OkFontFile = fuzzing::InputFile(data, size, ".old");
    TTaloOkType styles(TTaloOkType::TSource::BuiltIn);
    const TTaloOkType builtIn = styles;
    if (!styles.LoadOkFont() && !(styles == builtIn)) {
        std::fprintf(stderr, "a refused style file changed the styles\n");
        std::abort();
    }
    return 0;
}
