#include "JpegReader.h"
#include "DecodeStop.h"
#include "DecodingAllowance.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include <sys/stat.h>

#include <jerror.h>
#include <jpeglib.h>

namespace talo {
namespace {

// A multi-scan file (progressive, or colours in scans of their own) keeps the coefficients of
// its whole stored picture until its last scan, whatever the output scale: 128 bytes a block of
// every component. The bound is that store for a picture of 65 megapixels with three full-size
// colour planes, 390 MB: a phone's 64 MP photo (9248 × 6936, 64.1 megapixels, 385 MB in 4:4:4)
// decodes, and so does a 4:2:0 one of up to about 130; a few hundred bytes declaring more are
// refused before anything is allocated.
constexpr int64_t MaxMultiScanPixels = MaxPicturePixels;
constexpr int64_t MaxCoefficientBytes = MaxMultiScanPixels * 3 * int64_t(sizeof(JCOEF));
// What libjpeg may take in all: the coefficients and room for its row buffers. It refuses more
// (it has no backing store).
constexpr long MaxDecoderMemory = long(MaxCoefficientBytes) + (32L << 20);
static_assert(MaxDecoderMemory <= DecodingAllowanceBytes, "one decode alone fits the allowance");

// The largest photo a phone writes, 200 MP (16320 × 12240 in 4:2:0), holds 4.7 million blocks.
// A picture of up to four times that loads (panoramas, full colour planes); one declaring more
// is refused at its header. Its bytes cannot bound it: an arithmetic-coded file of a few hundred
// bytes declares a flat picture of any size, and every block of it is decoded.
constexpr int64_t LargestPhotoBlocks = int64_t(16320 / 8) * (12240 / 8) * 3 / 2;
constexpr int64_t MaxStoredBlocks = 4 * LargestPhotoBlocks;
// No camera writes arithmetic coding, and where its data ends its decoder feeds itself zeros,
// which may decode as blocks as full of detail as a photo's: a file of a few hundred bytes costs
// what a photo of its size does. Such a file may hold the blocks of the largest photo, so that
// it costs no more than a phone's photo recoded in that coding, and every such photo loads.
constexpr int64_t MaxArithmeticBlocks = LargestPhotoBlocks;

// Every scan walks each block of its components, data or none, so a file of empty scans costs
// time without end. A real encoder's progressive script walks every block about six times (ten
// scans in colour: the DC of all planes twice, the AC bands of each plane in two to four); twice
// that is allowed whatever the file holds. Beyond that, scans walk blocks at the cost of their
// data: up to 16 blocks for every byte of the file, so a file of many scans (a photo of 64 scans
// walks its blocks 20 to 30 times, in 2.5 MB for 12 MP) loads, and a flood of empty scans of a
// few kilobytes is refused at once. Walking an empty block costs a few nanoseconds, so a file
// costs no more for each of its bytes than a photo's decoding does.
constexpr int MaxScanPasses = 12;
constexpr int64_t BlocksPerByte = 16;
// In arithmetic coding a scan without data may still decode every block it walks in full, so
// only what a real progressive script walks is allowed whatever the file holds: six times its
// blocks (a grey picture's script; a colour one walks them five times).
constexpr int MaxArithmeticScanPasses = 6;

// Beyond the decoder's 1/8, rows are averaged in squares of up to 8 × 8 pixels.
constexpr int MaxDecoderHalvings = 3;
constexpr int MaxHalvings = 6;

struct TErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX] = {};
    // The row of blocks being read when the data of a scan was first found gone; -1 while it
    // lasts.
    int DataGoneRow = -1;
    // The file's restart interval while the rest of a scan whose data is gone is read without
    // looking for its restart markers; 0 otherwise.
    unsigned SuspendedRestartInterval = 0;
};

// libjpeg's default error exit ends the process; this one returns to the decoder instead.
[[noreturn]] void ErrorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<TErrorManager*>(info->err);
    info->err->format_message(info, errors->Message);
    std::longjmp(errors->Jump, 1);
}

// Ends the decoding with the reason `format` gives (formatted in place: nothing may need freeing
// on the way out).
template <typename... TArgs>
[[noreturn]] void Refuse(j_common_ptr info, const char* format, TArgs... args) {
    auto* errors = reinterpret_cast<TErrorManager*>(info->err);
    std::snprintf(errors->Message, sizeof errors->Message, format, args...);
    std::longjmp(errors->Jump, 1);
}

constexpr const char* NoPictureData = "no picture data: the file ends before the first row";

bool IsRestart(int marker) {
    return marker >= 0xD0 && marker <= 0xD7;
}

// Whether the warning `code` says that the data of the current scan is gone: the decoder met a
// marker that is not a restart's (the end of the file or the next segment) where it needed
// data, or where it looked for the next restart marker. Every block after that is grey filler,
// and where restart markers are due the decoder looks for one at every interval again. The
// arithmetic decoder reads on past a marker without a word, as its coding means it to; only a
// missing restart marker tells its data is gone.
bool DataGone(const jpeg_decompress_struct& info, int code) {
    const int marker = info.unread_marker;
    if (code == JWRN_HIT_MARKER) return !IsRestart(marker);
    // An invalid marker is stepped over in the search for the restart marker.
    return code == JWRN_MUST_RESYNC && marker >= 0xC0 && !IsRestart(marker);
}

// Whether the data of the first scan has ended (the file, or a marker other than a restart's: the
// decoder goes on past a restart marker) before it gave a whole row of blocks, so that the
// picture has no row. A small arithmetic-coded picture's data may all be read within its first
// row, so that decoder's meeting a marker tells nothing: its first scan is checked for data
// before decoding.
bool EndsBeforeTheFirstRow(const jpeg_decompress_struct& info, int code) {
    const bool ends = code == JWRN_JPEG_EOF || DataGone(info, code);
    return ends && info.input_scan_number <= 1 && info.input_iMCU_row == 0;
}

// Warnings (damaged data that libjpeg can step over) are not fatal and the picture is kept,
// unless the data ends before the picture's first row: the rest would be grey filler. Where the
// data of a scan is gone the row is noted, so that the reading of a single-scan file stops
// there. The Huffman decoder then reads the rest of the scan without looking for a restart
// marker at every interval (which costs more than decoding a photo's block); the next scan looks
// for its own. The arithmetic decoder keeps looking: started afresh at each interval it decodes
// no data as empty blocks, while run on without restarts it would decode noise.
void EmitMessage(j_common_ptr common, int level) {
    if (level >= 0) return; // trace messages
    auto& info = *reinterpret_cast<j_decompress_ptr>(common);
    const int code = common->err->msg_code;
    if (EndsBeforeTheFirstRow(info, code)) Refuse(common, "%s", NoPictureData);
    auto* errors = reinterpret_cast<TErrorManager*>(common->err);
    if (DataGone(info, code)) {
        if (errors->DataGoneRow < 0) errors->DataGoneRow = int(info.input_iMCU_row);
        if (info.restart_interval != 0 && !info.arith_code) {
            errors->SuspendedRestartInterval = info.restart_interval;
            info.restart_interval = 0;
        }
    }
    ++common->err->num_warnings;
}

// Gives the file's restart interval back once the scan whose data is gone has been read, before
// the next scan begins.
void ResumeRestarts(jpeg_decompress_struct& info) {
    auto* errors = reinterpret_cast<TErrorManager*>(info.err);
    if (errors->SuspendedRestartInterval == 0 || info.input_iMCU_row < info.total_iMCU_rows) return;
    info.restart_interval = errors->SuspendedRestartInterval;
    errors->SuspendedRestartInterval = 0;
}

// The blocks the current scan walks: its components' blocks, whole MCUs when it interleaves.
int64_t ScanBlocks(const jpeg_decompress_struct& info) {
    int64_t blocks = 0;
    for (int i = 0; i < info.comps_in_scan; ++i) {
        const jpeg_component_info& component = *info.cur_comp_info[i];
        blocks += info.comps_in_scan == 1
                      ? int64_t(component.width_in_blocks) * component.height_in_blocks
                      : int64_t(info.MCUs_per_row) * info.MCU_rows_in_scan * component.MCU_blocks;
    }
    return blocks;
}

// The blocks libjpeg keeps of a component in a multi-scan decoding, rounded up to its sampling
// factors as it allocates them (what an interleaved scan walks of it).
int64_t StoredBlocks(const jpeg_component_info& component) {
    auto roundUp = [](int64_t n, int64_t step) { return (n + step - 1) / step * step; };
    return roundUp(component.width_in_blocks, component.h_samp_factor) *
           roundUp(component.height_in_blocks, component.v_samp_factor);
}

// The coefficient store of a multi-scan decoding: the blocks of every component. Valid once the
// header is read.
int64_t StoredBlocks(const jpeg_decompress_struct& info) {
    int64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += StoredBlocks(info.comp_info[c]);
    return blocks;
}

int64_t CoefficientBytes(const jpeg_decompress_struct& info) {
    return StoredBlocks(info) * int64_t(sizeof(JBLOCK));
}

// Watches the scans as they come (libjpeg calls it for every row of blocks it reads and every row
// it gives): a scan's blocks are counted when it begins, restart markers are looked for again
// after a scan whose data is gone, and a picture no longer wanted is given up.
struct TScanWatch {
    jpeg_progress_mgr Base{};
    int Scan = 0;
    int64_t BlocksWalked = 0;
    int64_t BlocksAllowed = 0;
};

void WatchScans(j_common_ptr common) {
    auto& info = *reinterpret_cast<j_decompress_ptr>(common);
    auto& watch = *reinterpret_cast<TScanWatch*>(info.progress);
    if (DecodeStopped()) Refuse(common, "%s", DecodeStoppedText);
    ResumeRestarts(info);
    if (info.input_scan_number != watch.Scan) {
        watch.Scan = info.input_scan_number;
        watch.BlocksWalked += ScanBlocks(info);
        if (watch.BlocksWalked > watch.BlocksAllowed)
            Refuse(common,
                   "picture of %u x %u pixels refused: its %d scans go over it more often than "
                   "its data can pay for",
                   info.image_width, info.image_height, info.input_scan_number);
    }
}

// Reads a file's bytes in blocks, for walking its markers.
class TByteReader {
public:
    explicit TByteReader(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
    ~TByteReader() {
        if (file_) std::fclose(file_);
    }
    TByteReader(const TByteReader&) = delete;
    TByteReader& operator=(const TByteReader&) = delete;
    // The next byte, or -1 at the end.
    int Next() {
        if (at_ == size_) {
            size_ = file_ ? std::fread(buffer_, 1, sizeof buffer_, file_) : 0;
            at_ = 0;
            if (size_ == 0) return -1;
        }
        return buffer_[at_++];
    }
    // The code of the next marker, skipping what comes before it; -1 at the end.
    int NextMarker() {
        if (!SkipPastFF()) return -1;
        int marker = Next();
        while (marker == 0xFF)
            marker = Next();
        return marker;
    }
    // Skips `count` bytes; false at the end.
    bool Skip(int count) {
        for (; count > 0; --count)
            if (Next() < 0) return false;
        return true;
    }

private:
    // Skips to just after the next 0xFF byte; false at the end.
    bool SkipPastFF() {
        for (;;) {
            const void* found = std::memchr(buffer_ + at_, 0xFF, size_ - at_);
            if (found) {
                at_ = size_t(static_cast<const unsigned char*>(found) - buffer_) + 1;
                return true;
            }
            at_ = size_;
            if (Next() < 0) return false;
            if (buffer_[at_ - 1] == 0xFF) return true;
        }
    }

    std::FILE* file_;
    unsigned char buffer_[1 << 16];
    size_t at_ = 0, size_ = 0;
};

// A marker that may begin a segment of the file: not its end.
bool IsSegment(int marker) {
    return marker >= 0 && marker != 0xD9;
}

// Markers that no length follows.
bool StandsAlone(int marker) {
    return marker == 0x00 || marker == 0x01 || marker == 0xD8 || IsRestart(marker);
}

// The blocks that the scans of a multi-scan file walk, counted from its scan headers before
// anything is allocated: each scan walks its components' blocks, data or none. Stops counting
// past `limit`.
int64_t BlocksOfAllScans(const std::string& path, const jpeg_decompress_struct& info,
                         int64_t limit) {
    TByteReader in(path);
    auto componentBlocks = [&](int id, bool wholeMCUs) -> int64_t {
        for (int c = 0; c < info.num_components; ++c) {
            const jpeg_component_info& component = info.comp_info[c];
            if (component.component_id != id) continue;
            return wholeMCUs ? StoredBlocks(component)
                             : int64_t(component.width_in_blocks) * component.height_in_blocks;
        }
        return 0;
    };
    int64_t blocks = 0;
    for (int marker; blocks <= limit && IsSegment(marker = in.NextMarker());) {
        if (StandsAlone(marker)) continue;
        const int high = in.Next(), low = in.Next();
        if (low < 0) break;
        int length = (high << 8 | low) - 2;
        if (marker == 0xDA) {
            const int count = in.Next();
            --length;
            for (int i = 0; i < count && length >= 2; ++i, length -= 2) {
                blocks += componentBlocks(in.Next(), count > 1);
                in.Next(); // its tables
            }
        }
        if (!in.Skip(length)) break;
    }
    return blocks;
}

// Whether the first scan holds any data: a byte of its coded data before the marker that ends
// it (restart markers hold none). The arithmetic decoder reads past the end of its data as its
// coding means it to, so this is what tells a file of headers only.
bool FirstScanHasData(const std::string& path) {
    TByteReader in(path);
    for (int marker; IsSegment(marker = in.NextMarker());) {
        if (StandsAlone(marker)) continue;
        const int high = in.Next(), low = in.Next();
        if (low < 0 || !in.Skip((high << 8 | low) - 2)) return false;
        if (marker != 0xDA) continue;
        for (int byte; (byte = in.Next()) >= 0;) {
            if (byte != 0xFF) return true;
            int next = in.Next();
            while (next == 0xFF)
                next = in.Next();
            if (next == 0x00) return true; // a data byte of 0xFF
            if (!IsRestart(next)) return false;
        }
        return false;
    }
    return false;
}

// Folds the decoder's rows into a picture `factor` (a power of 2) times smaller each way: a kept
// pixel is the mean of its factor × factor square (fewer pixels at the right and bottom edges).
class TRowAverager {
public:
    void Start(int width, int height, int factor, TBitmap& kept) {
        width_ = width, height_ = height, factor_ = factor;
        shift_ = std::countr_zero(unsigned(factor));
        kept.SetSize((width + factor - 1) / factor, (height + factor - 1) / factor);
        sums_.assign(size_t(kept.Width()) * 3, 0);
        row_.resize(size_t(width) * 3);
    }
    JSAMPROW Row() { return row_.data(); }
    // Adds the row just decoded, the `y`th, writing a kept row when its square is complete.
    void Add(int y, TBitmap& kept) {
        for (int x = 0; x < width_; ++x) {
            uint32_t* sum = &sums_[size_t(x >> shift_) * 3];
            const JSAMPLE* pixel = &row_[size_t(x) * 3];
            sum[0] += pixel[0], sum[1] += pixel[1], sum[2] += pixel[2];
        }
        if ((y + 1) % factor_ != 0 && y + 1 != height_) return;
        const int rows = y % factor_ + 1;
        uint8_t* out = kept.ScanLine(y / factor_);
        for (int k = 0; k < kept.Width(); ++k) {
            const uint32_t count = uint32_t(rows * std::min(factor_, width_ - k * factor_));
            for (int c = 0; c < 3; ++c) {
                uint32_t& sum = sums_[size_t(k) * 3 + size_t(c)];
                out[k * 3 + c] = uint8_t((sum + count / 2) / count);
                sum = 0;
            }
        }
    }

private:
    int width_ = 0, height_ = 0, factor_ = 1, shift_ = 0; // factor_ == 1 << shift_
    std::vector<uint32_t> sums_;
    std::vector<JSAMPLE> row_;
};

// Turns a row of inks (C, M, Y, K as the decoder gives them) into BGR. Adobe's programs store
// inks inverted (0 is full ink) and say so with their marker; the common readers take a file
// with that marker so, and so does this one.
void InksToBGR(const JSAMPLE* inks, int width, bool inverted, JSAMPLE* out) {
    for (int x = 0; x < width; ++x, inks += 4, out += 3) {
        const int black = inverted ? inks[3] : 255 - inks[3];
        for (int c = 0; c < 3; ++c) {
            const int ink = inverted ? inks[2 - c] : 255 - inks[2 - c];
            out[c] = JSAMPLE((ink * black + 127) / 255);
        }
    }
}

// Why a picture is refused, after the size its header declares.
std::string RefusedAtItsSize(const jpeg_decompress_struct& info, const char* why) {
    return "picture of " + std::to_string(info.image_width) + " x " +
           std::to_string(info.image_height) + " pixels refused: " + why;
}

// Destroyed on every way out of a decoding: libjpeg's memory is freed, then the share of the
// allowance given back.
struct TDecodeState {
    std::optional<TDecodingShare> Share;
    jpeg_decompress_struct Info{};
    TErrorManager Errors;
    TScanWatch Watch;
    TRowAverager Averager;
    std::vector<JSAMPLE> Inks; // a row of a CMYK picture before it is turned into colours
    TBitmap Output;
    std::string Error;

    TDecodeState() = default;
    TDecodeState(const TDecodeState&) = delete;
    TDecodeState& operator=(const TDecodeState&) = delete;
    ~TDecodeState() { jpeg_destroy_decompress(&Info); } // safe when never created: zeroed
};

// What a decoding holds at its peak: the coefficient store of a multi-scan file, the picture
// kept and libjpeg's rows of samples (a few rows of blocks of each component at the output
// scale).
int64_t DecodingBytes(jpeg_decompress_struct& info, int factor) {
    const int64_t width = info.output_width, height = info.output_height;
    const int64_t keptWidth = (width + factor - 1) / factor,
                  keptHeight = (height + factor - 1) / factor;
    const int64_t kept = int64_t(TBitmap::RowStride(int(keptWidth))) * keptHeight;
    const int64_t rows = width * info.num_components * 64;
    return (jpeg_has_multiple_scans(&info) ? CoefficientBytes(info) : 0) + kept + rows;
}

// Reads the decoder's next row into `row` as BGR; false when none came.
bool ReadRow(TDecodeState& state, JSAMPROW row) {
    jpeg_decompress_struct& info = state.Info;
    if (info.out_color_space != JCS_CMYK) return jpeg_read_scanlines(&info, &row, 1) == 1;
    JSAMPROW inks = state.Inks.data();
    if (jpeg_read_scanlines(&info, &inks, 1) != 1) return false;
    InksToBGR(inks, int(info.output_width), info.saw_Adobe_marker, row);
    return true;
}

// The output rows of a row of blocks.
int RowsPerBlockRow(const jpeg_decompress_struct& info) {
#if JPEG_LIB_VERSION >= 70
    return info.max_v_samp_factor * info.min_DCT_v_scaled_size;
#else
    return info.max_v_samp_factor * info.min_DCT_scaled_size;
#endif
}

// The rows the decoder gives of a single-scan file: all of them, or where its data is gone,
// those up to the end of the second row of blocks after the one it was reading then. Each row of
// blocks after that one is decoded from intervals without data, as the one before it, and its
// neighbours, which its colours are smoothed with, hold no data either: it is what every later
// row of blocks would be. A multi-scan file has read all its data before it gives its first row.
int RowsToRead(jpeg_decompress_struct& info, const TErrorManager& errors) {
    const int height = int(info.output_height);
    if (errors.DataGoneRow < 0 || jpeg_has_multiple_scans(&info)) return height;
    return int(
        std::min<int64_t>(height, (errors.DataGoneRow + 3) * int64_t(RowsPerBlockRow(info))));
}

// Fills a row of `width` pixels with one colour.
void FillRow(JSAMPROW row, int width, const JSAMPLE (&colour)[3]) {
    if (colour[0] == colour[1] && colour[1] == colour[2]) {
        std::memset(row, colour[0], size_t(width) * 3);
        return;
    }
    for (int x = 0; x < width; ++x)
        std::memcpy(row + size_t(x) * 3, colour, 3);
}

// The last row of blocks read of a picture whose data is gone, repeated for the rows after it.
class TRepeatedRows {
public:
    // Keeps row `y` when it is one of the `period` rows before `end`.
    void Keep(int y, int end, int period, const JSAMPLE* row, size_t bytes) {
        if (y < end - period || y >= end) return;
        from_ = end - period, period_ = period, bytes_ = bytes;
        rows_.resize(size_t(period) * bytes);
        std::memcpy(&rows_[size_t(y - from_) * bytes], row, bytes);
        kept_ = y - from_ + 1;
    }
    // Writes the kept row that row `y` repeats; false when there is none.
    bool Repeat(int y, JSAMPROW row) const {
        if (period_ == 0 || kept_ < period_ || y < from_) return false;
        std::memcpy(row, &rows_[size_t((y - from_) % period_) * bytes_], bytes_);
        return true;
    }

private:
    std::vector<JSAMPLE> rows_;
    int from_ = 0, period_ = 0, kept_ = 0;
    size_t bytes_ = 0;
};

// Reads the picture row by row. Once the data of a single-scan file is gone, the rest is what
// the decoder would give for it, the same row of blocks again and again (the middle grey of a
// block without data, where the decoder leaves such blocks empty), and is filled in without
// decoding it block by block.
void ReadRows(TDecodeState& state, int factor) {
    jpeg_decompress_struct& info = state.Info;
    const int width = int(info.output_width), height = int(info.output_height);
    const size_t rowBytes = size_t(width) * 3;
    JSAMPLE filler[3] = {128, 128, 128};
    if (info.out_color_space == JCS_CMYK) {
        state.Inks.resize(size_t(width) * 4);
        const JSAMPLE middle[4] = {128, 128, 128, 128};
        InksToBGR(middle, 1, info.saw_Adobe_marker, filler);
    }
    if (factor == 1)
        state.Output.SetSize(width, height);
    else
        state.Averager.Start(width, height, factor, state.Output);
    TRepeatedRows repeated;
    for (int y = 0; y < height; ++y) {
        JSAMPROW row = factor == 1 ? state.Output.ScanLine(y) : state.Averager.Row();
        const int end = RowsToRead(info, state.Errors);
        const bool decoded = int(info.output_scanline) == y && y < end && ReadRow(state, row);
        if (decoded && end < height) repeated.Keep(y, end, RowsPerBlockRow(info), row, rowBytes);
        if (!decoded && !repeated.Repeat(y, row)) FillRow(row, width, filler);
        if (factor > 1) state.Averager.Add(y, state.Output);
    }
}

// Everything that may jump back lives in `state`, owned by the caller, so the jump skips no
// destructor.
bool Decode(TDecodeState& state, const std::string& path, std::FILE* file,
            const TJpegReductionChooser& reduction) {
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
        state.Error = RefusedAtItsSize(info, "its scans keep too much while decoding");
        return false;
    }
    if (StoredBlocks(info) > MaxStoredBlocks) {
        state.Error = RefusedAtItsSize(info, "it is larger than any photo");
        return false;
    }
    if (info.arith_code && StoredBlocks(info) > MaxArithmeticBlocks) {
        state.Error = RefusedAtItsSize(info, "it is larger than any photo in arithmetic coding");
        return false;
    }
    state.Watch.Base.progress_monitor = WatchScans;
    struct stat fileStatus {};
    const int64_t fileBytes = fstat(fileno(file), &fileStatus) == 0 ? fileStatus.st_size : 0;
    const int passes = info.arith_code ? MaxArithmeticScanPasses : MaxScanPasses;
    state.Watch.BlocksAllowed = passes * StoredBlocks(info) + BlocksPerByte * fileBytes;
    // A file of many scans is refused before its coefficients are allocated and cleared, which
    // is most of what it would cost.
    if (jpeg_has_multiple_scans(&info) &&
        BlocksOfAllScans(path, info, state.Watch.BlocksAllowed) > state.Watch.BlocksAllowed) {
        state.Error =
            RefusedAtItsSize(info, "its scans go over it more often than its data can pay for");
        return false;
    }
    if (info.arith_code && !FirstScanHasData(path)) {
        state.Error = NoPictureData;
        return false;
    }
    info.progress = &state.Watch.Base;
    // A single-scan file keeps a row of blocks at a time: what it costs is the picture it gives
    // at the scale asked for.
    const int k = std::clamp(
        reduction ? reduction(int(info.image_width), int(info.image_height)) : 0, 0, MaxHalvings);
    info.scale_num = 1;
    info.scale_denom = 1u << std::min(k, MaxDecoderHalvings);
    // libjpeg gives a CMYK or YCCK picture only as inks, which are turned into colours here.
    const bool inks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = inks ? JCS_CMYK : JCS_EXT_BGR;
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
    const int factor = 1 << std::max(k - MaxDecoderHalvings, 0);
    state.Share.emplace(DecodingBytes(info, factor));
    jpeg_start_decompress(&info);
    ReadRows(state, factor);
    // A decoding stopped where its data is gone ends there; libjpeg's memory goes with it.
    if (info.output_scanline == info.output_height) jpeg_finish_decompress(&info);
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
    state->Errors.Base.emit_message = EmitMessage;
    bool ok = false;
    try {
        ok = Decode(*state, path, file.get(), reduction);
    } catch (const std::bad_alloc&) {
        state->Error = "not enough memory to decode it";
    }
    if (!ok) return {false, state->Error};
    picture = std::move(state->Output);
    return {true, {}};
}

} // namespace talo
