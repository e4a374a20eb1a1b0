// A large JPEG of four flat quadrants (red, green, blue, white, as testpictures::Quadrants) written
// row by row through libjpeg: a photo's size of a hundred megapixels in a few hundred kilobytes,
// made with a row of memory.
#pragma once

#include <cstdio>
#include <jpeglib.h>
#include <string>
#include <vector>

namespace testpictures {

// Writes a baseline (single-scan, 4:2:0) JPEG of width × height to `path`; false when it cannot.
inline bool WriteFlatJpeg(const std::string& path, int width, int height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> top(size_t(width) * 3), bottom(size_t(width) * 3);
    for (int x = 0; x < width; ++x) {
        const bool right = x >= width / 2;
        const JSAMPLE up[3] = {JSAMPLE(right ? 0 : 255), JSAMPLE(right ? 255 : 0), 0};
        const JSAMPLE down[3] = {JSAMPLE(right ? 255 : 0), JSAMPLE(right ? 255 : 0), 255};
        for (int c = 0; c < 3; ++c)
            top[size_t(x) * 3 + size_t(c)] = up[c], bottom[size_t(x) * 3 + size_t(c)] = down[c];
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = int(info.next_scanline) < height / 2 ? top.data() : bottom.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

} // namespace testpictures
