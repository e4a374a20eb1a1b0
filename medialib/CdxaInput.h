// A VCD's ".dat" file is a RIFF "CDXA" file of raw 2352-byte CD sectors. This unit reads the
// MPEG data inside without the sector framing (each sector's 24-byte header and its tail), so
// packs that cross sector bounds reach the demuxer whole, and opens any media file for
// demuxing through it when the file is such a wrapping.
#pragma once

#include "FFmpegOwn.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace TaloHelp {

inline constexpr int kCdSectorBytes = 2352;
inline constexpr int kCdSectorHeaderBytes = 24; // sync, address, mode, sub-header twice
inline constexpr int kForm1DataBytes = 2048;    // then 280 bytes of error correction
inline constexpr int kForm2DataBytes = 2324;    // then 4 bytes of error detection

class TCdxaReader {
public:
    // Null when `in` does not hold a RIFF "CDXA" file with a data chunk.
    static std::unique_ptr<TCdxaReader> Open(std::unique_ptr<std::istream> in);

    // The MPEG data: sector payloads one after the other.
    int64_t Size() const { return dataEnds_.empty() ? 0 : dataEnds_.back(); }
    // Copies up to `size` bytes from the current position; 0 at the end.
    int Read(uint8_t* buffer, int size);
    // Moves to `offset` in the data (clamped to its end); false for a negative offset.
    bool SeekTo(int64_t offset);
    int64_t Position() const { return position_; }

private:
    TCdxaReader() = default;
    bool MapSectors(int64_t dataStart, int64_t dataBytes);
    bool LoadSector(size_t sector);

    std::unique_ptr<std::istream> in_;
    int64_t dataStart_ = 0;
    std::vector<int64_t> dataEnds_; // end of each sector's payload within the data
    std::vector<uint8_t> sector_;   // the payload of `loaded_`
    size_t loaded_ = SIZE_MAX;
    int64_t position_ = 0;
};

// An open input whose bytes may come through a CDXA reader; the demuxer is closed before the
// reader it reads from.
struct TMediaInput {
    std::unique_ptr<TCdxaReader> Cdxa;
    std::unique_ptr<AVIOContext, void (*)(AVIOContext*)> Io{nullptr, nullptr};
    TFormatInput Format;
};

// Opens `path` for demuxing, reading a CDXA file's sector payloads instead of its raw bytes.
// Format is null when FFmpeg cannot open it.
TMediaInput OpenMediaInput(const std::string& path);

} // namespace TaloHelp
