#include "JpegReader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

namespace talo {
namespace {

// A multi-scan file (progressive, or colours in scans of their own) keeps the coefficients of
// its whole stored picture until its last scan, whatever the output scale: 128 bytes a block of
// every component. The bound is that store for the largest picture decoded (MaxPicturePixels)
// with three full-size colour planes, 384 MB, twice the largest decoded picture: every such
// photo of up to 64 megapixels, and a 4:2:0 one of up to about 128, decodes; a few hundred bytes
// declaring more are refused before anything is allocated.
constexpr int64_t MaxCoefficientBytes = MaxPicturePixels * 3 * int64_t(sizeof(JCOEF));
// What libjpeg may take in all: the coefficients and room for its row buffers. It refuses more
// (it has no backing store).
constexpr long MaxDecoderMemory = long(MaxCoefficientBytes) + (32L << 20);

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

// The coefficient store of a multi-scan decoding: whole blocks of every component, rounded up to
// its sampling factors as libjpeg allocates them. Valid once the header is read.
int64_t CoefficientBytes(const jpeg_decompress_struct& info) {
    int64_t bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        auto roundUp = [](int64_t n, int64_t step) { return (n + step - 1) / step * step; };
        bytes += roundUp(component.width_in_blocks, component.h_samp_factor) *
                 roundUp(component.height_in_blocks, component.v_samp_factor) *
                 int64_t(sizeof(JBLOCK));
    }
    return bytes;
}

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
    if (jpeg_has_multiple_scans(&info) && CoefficientBytes(info) > MaxCoefficientBytes) {
        state.Error = "picture of " + std::to_string(info.image_width) + " x " +
                      std::to_string(info.image_height) +
                      " pixels refused: its scans keep too much while decoding";
        return false;
    }
    // A single-scan file keeps a row of blocks at a time: what it costs is the picture it gives
    // at the scale asked for.
    const int k = reduction ? reduction(int(info.image_width), int(info.image_height)) : 0;
    info.scale_num = 1;
    info.scale_denom = 1u << std::min(std::max(k, 0), 3);
    info.out_color_space = JCS_EXT_BGR;
    info.dct_method = JDCT_IFAST;
    jpeg_calc_output_dimensions(&info);
    const int64_t pixels = int64_t(info.output_width) * int64_t(info.output_height);
    if (pixels <= 0 || pixels > MaxPicturePixels) {
        state.Error = "picture of " + std::to_string(info.output_width) + " x " +
                      std::to_string(info.output_height) + " pixels (1/" +
                      std::to_string(info.scale_denom) + " of " + std::to_string(info.image_width) +
                      " x " + std::to_string(info.image_height) + ") refused";
        return false;
    }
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
