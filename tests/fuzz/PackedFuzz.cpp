// Packed alpha textures (".bbb") as the flare and shine decorations load them: the reader, and
// the loader into a texture of a recording device.
#include "FuzzInput.h"
#include "TaloAnimatePacked.h"
#include "kvRecordingDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZonFiles::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    TaloAnimate::ReadPackedAlpha(stream);
    static TkvRecordingDevice device(D3DPRESENT_PARAMETERS{64, 64}, D3DDEVTYPE_REF);
    LPDIRECT3DTEXTURE8 texture;
    TaloAnimate::LoadPackedAlphaTexture(&device, fuzzing::InputFile(data, size, ".bbb"), &texture);
    return 0;
}
