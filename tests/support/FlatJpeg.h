// JPEGs of four flat quadrants (red, green, blue, white, as testpictures::Quadrants) written row
// by row through libjpeg: a photo's size of a hundred megapixels in a few hundred kilobytes, made
// with a row of memory (a progressive file keeps its coefficients while it is written). And the
// hostile files made from them: scans that hold no data, which a decoder still walks block by
// block.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <jpeglib.h>
#include <string>
#include <vector>

namespace testpictures {

// How a test JPEG is coded: its scans, its colour planes and its entropy coding.
struct TJpegCoding {
    enum TScans { Baseline, ScanPerComponent, Progressive } Scans = Baseline;
    bool FullColour = false; // 4:4:4, colour planes of the picture's size; else 4:2:0
    bool Arithmetic = false; // arithmetic coding in place of Huffman coding
    int RestartRows = 0;     // a restart marker after every so many rows of blocks; 0: none
    int RestartBlocks = 0;   // a restart marker after every so many MCUs, where no rows are set
    bool Grain = false;      // a photo's fine detail over the quadrants, which every scan codes
    std::vector<jpeg_scan_info> Script = {}; // the scans, in place of those `Scans` names
};

namespace detail {

// Writes the quadrants through `info`, whose destination is set; the scan script it points to
// must outlive the call.
inline void CompressQuadrants(jpeg_compress_struct& info, int width, int height,
                              const TJpegCoding& coding) {
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (coding.FullColour) info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    info.arith_code = coding.Arithmetic ? TRUE : FALSE;
    static const jpeg_scan_info perComponent[3] = {
        {1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
    if (coding.Scans == TJpegCoding::Progressive) jpeg_simple_progression(&info);
    if (coding.Scans == TJpegCoding::ScanPerComponent) {
        info.scan_info = perComponent;
        info.num_scans = 3;
    }
    if (!coding.Script.empty()) {
        info.scan_info = coding.Script.data();
        info.num_scans = int(coding.Script.size());
    }
    info.restart_in_rows = coding.RestartRows;
    info.restart_interval = unsigned(coding.RestartBlocks);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> top(size_t(width) * 3), bottom(size_t(width) * 3);
    for (int x = 0; x < width; ++x) {
        const bool right = x >= width / 2;
        const JSAMPLE up[3] = {JSAMPLE(right ? 0 : 255), JSAMPLE(right ? 255 : 0), 0};
        const JSAMPLE down[3] = {JSAMPLE(right ? 255 : 0), JSAMPLE(right ? 255 : 0), 255};
        for (int c = 0; c < 3; ++c)
            top[size_t(x) * 3 + size_t(c)] = up[c], bottom[size_t(x) * 3 + size_t(c)] = down[c];
    }
    std::vector<JSAMPLE> grainy(size_t(width) * 3);
    uint32_t seed = 1;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = int(info.next_scanline) < height / 2 ? top.data() : bottom.data();
        if (coding.Grain) {
            for (size_t i = 0; i < grainy.size(); ++i) {
                seed = seed * 1664525u + 1013904223u;
                grainy[i] = JSAMPLE(std::clamp(int(row[i]) + int(seed >> 27) - 16, 0, 255));
            }
            row = grainy.data();
        }
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
}

} // namespace detail

// Writes a JPEG of width × height to `path` (baseline 4:2:0 unless `coding` says otherwise);
// false when it cannot.
inline bool WriteFlatJpeg(const std::string& path, int width, int height,
                          const TJpegCoding& coding = {}) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    detail::CompressQuadrants(info, width, height, coding);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

// The bytes `compress` writes through a compressor that writes to memory.
inline std::string CompressedJpegBytes(const std::function<void(jpeg_compress_struct&)>& compress) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    compress(info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// The bytes of a small such JPEG.
inline std::string FlatJpegBytes(int width, int height, const TJpegCoding& coding = {}) {
    return CompressedJpegBytes([&](jpeg_compress_struct& info) {
        detail::CompressQuadrants(info, width, height, coding);
    });
}

// `jpeg` with `count` scans of its first component added before its end, each a ten-byte scan
// header with no data: a first DC scan in a progressive file, a whole scan in a sequential one.
inline std::string WithEmptyScans(std::string jpeg, int count) {
    const bool progressive =
        jpeg.find("\xFF\xC2") != std::string::npos || jpeg.find("\xFF\xCA") != std::string::npos;
    const std::string scan =
        std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00", 8) + (progressive ? '\0' : '\x3F') + '\0';
    std::string scans;
    for (int i = 0; i < count; ++i)
        scans += scan;
    jpeg.insert(jpeg.size() - 2, scans); // before the end marker
    return jpeg;
}

// `jpeg` with the data of each scan replaced by `bytes` bytes of noise (no marker among them),
// and each scan after the first written `repeats` times, each with noise of its own: in
// arithmetic coding, blocks decoded from noise and from the zeros the decoder feeds itself after
// it may be as full of detail as a photo's, however few the bytes.
inline std::string WithNoiseInScans(const std::string& jpeg, int bytes, int repeats = 1,
                                    uint32_t seed = 1) {
    std::string out;
    size_t at = 0;
    for (int scan = 0;; ++scan) {
        const size_t header = jpeg.find("\xFF\xDA", at);
        if (header == std::string::npos) break;
        const size_t length = size_t(uint8_t(jpeg[header + 2])) << 8 | uint8_t(jpeg[header + 3]);
        const size_t data = header + 2 + length;
        size_t end = data; // the next marker other than a stuffed byte or a restart's
        while (end + 1 < jpeg.size() &&
               !(uint8_t(jpeg[end]) == 0xFF && uint8_t(jpeg[end + 1]) != 0 &&
                 (uint8_t(jpeg[end + 1]) < 0xD0 || uint8_t(jpeg[end + 1]) > 0xD7)))
            ++end;
        out += jpeg.substr(at, header - at);
        for (int copy = 0; copy < (scan == 0 ? 1 : repeats); ++copy) {
            out += jpeg.substr(header, data - header);
            for (int i = 0; i < bytes; ++i) {
                seed = seed * 1664525u + 1013904223u;
                out += char((seed >> 24) % 0xFF);
            }
        }
        at = end;
    }
    return out + jpeg.substr(at);
}

} // namespace testpictures
