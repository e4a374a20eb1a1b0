#include "JpegReader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

namespace talo {
namespace {

// Working memory libjpeg may take beyond the output rows. A progressive or multi-scan file keeps
// the coefficients of the whole stored picture, whatever the output scale: two bytes a sample,
// three colour components at most for colour output. The largest picture allowed fits, with
// room for blocks rounded up to whole MCUs; libjpeg refuses more (it has no backing store).
constexpr long MaxDecoderMemory = long(MaxPicturePixels) * 3 * long(sizeof(JCOEF)) + (32L << 20);

struct TErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX] = {};
};

// libjpeg's default error exit ends the process; this one returns to the decoder instead.
[[noreturn]] void ErrorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<TErrorManager*>(info->err);
    info->err->format_message(info, errors->Message);
    std::longjmp(errors->Jump, 1);
}

// Warnings (damaged data that libjpeg can step over) are not fatal; the picture is kept.
void OutputMessage(j_common_ptr) {}

struct TDecodeState {
    jpeg_decompress_struct Info{};
    TErrorManager Errors;
    TBitmap Output;
    std::string Error;
};

// Everything that may jump back lives in `state`, owned by the caller, so the jump skips no
// destructor.
bool Decode(TDecodeState& state, std::FILE* file, const TJpegReductionChooser& reduction) {
    jpeg_decompress_struct& info = state.Info;
    if (setjmp(state.Errors.Jump)) {
        state.Error = state.Errors.Message;
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = MaxDecoderMemory;
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // The stored size bounds the decoder's work and memory in every mode; a file that asks for
    // too much is refused before anything is allocated for its picture.
    const int64_t stored = int64_t(info.image_width) * int64_t(info.image_height);
    if (stored <= 0 || stored > MaxPicturePixels) {
        state.Error = "picture of " + std::to_string(info.image_width) + " x " +
                      std::to_string(info.image_height) + " pixels refused";
        return false;
    }
    const int k = reduction ? reduction(int(info.image_width), int(info.image_height)) : 0;
    info.scale_num = 1;
    info.scale_denom = 1u << std::min(std::max(k, 0), 3);
    info.out_color_space = JCS_EXT_BGR;
    info.dct_method = JDCT_IFAST;
    jpeg_start_decompress(&info);
    state.Output.SetSize(int(info.output_width), int(info.output_height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = state.Output.ScanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

struct TFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

TJpegResult DecodeJpegFile(const std::string& path, const TJpegReductionChooser& reduction,
                           TBitmap& picture) {
    std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return {false, "cannot open the file"};

    auto state = std::make_unique<TDecodeState>();
    state->Info.err = jpeg_std_error(&state->Errors.Base);
    state->Errors.Base.error_exit = ErrorExit;
    state->Errors.Base.output_message = OutputMessage;
    const bool ok = Decode(*state, file.get(), reduction);
    jpeg_destroy_decompress(&state->Info); // safe after a failed create: the struct starts zeroed
    if (!ok) return {false, state->Error};
    picture = std::move(state->Output);
    return {true, {}};
}

} // namespace talo
