/*
 * Opens a RIFF "CDXA" file and serves its sector payloads as one continuous byte range. Open
 * checks the header and walks the chunks to "data". MapSectors reads each sector's submode byte
 * and stores the running end of the payload in dataEnds_. Read finds each position's sector by
 * searching those ends, loads that sector's payload into a one-sector cache, and copies from it.
 * OpenMediaInput wraps the reader in an AVIOContext, with ReadPacket and SeekData as callbacks, so
 * FFmpeg demuxes the joined payloads; any other file goes straight to OpenInput.
 */
#include "CdxaInput.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

extern "C" {
#include <libavutil/mem.h>
}

namespace TaloHelp {
namespace {

// The sub-header's submode byte; its form bit tells Form 2 sectors.
constexpr int kSubmodeOffset = 18;
constexpr uint8_t kForm2Bit = 0x20;
constexpr int kIoBufferBytes = 32 * 1024;

uint32_t LittleEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

// The stream state is cleared first, so an earlier end-of-file does not block the seek. The result
// is true only when all `count` bytes arrive.
bool ReadAt(std::istream& in, int64_t offset, uint8_t* bytes, size_t count) {
    in.clear();
    in.seekg(offset);
    in.read(reinterpret_cast<char*>(bytes), std::streamsize(count));
    return in.gcount() == std::streamsize(count);
}

int64_t StreamSize(std::istream& in) {
    in.clear();
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    return end < 0 ? 0 : int64_t(end);
}

// FFmpeg expects AVERROR_EOF at the end of the data, not 0.
int ReadPacket(void* opaque, uint8_t* buffer, int size) {
    const int read = static_cast<TCdxaReader*>(opaque)->Read(buffer, size);
    return read > 0 ? read : AVERROR_EOF;
}

int64_t SeekData(void* opaque, int64_t offset, int whence) {
    auto* reader = static_cast<TCdxaReader*>(opaque);
    // The AVSEEK_FORCE bit is masked off, so forced seeks are handled like plain ones. AVSEEK_SIZE
    // asks for the size without moving.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return reader->Size();
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += reader->Position();
        break;
    case SEEK_END:
        offset += reader->Size();
        break;
    default:
        return -1;
    }
    // Returns the new position, which SeekTo may have clamped to Size().
    return reader->SeekTo(offset) ? reader->Position() : -1;
}

void FreeIo(AVIOContext* io) {
    if (!io) return;
    av_freep(&io->buffer);
    avio_context_free(&io);
}

} // namespace

std::unique_ptr<TCdxaReader> TCdxaReader::Open(std::unique_ptr<std::istream> in) {
    if (!in) return nullptr;
    const int64_t size = StreamSize(*in);
    std::array<uint8_t, 12> head{};
    if (!ReadAt(*in, 0, head.data(), head.size())) return nullptr;
    if (std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "CDXA", 4) != 0)
        return nullptr;

    // Walk the chunks to the data chunk; a chunk running past the file ends the walk.
    int64_t offset = 12;
    while (offset + 8 <= size) {
        std::array<uint8_t, 8> chunk{};
        if (!ReadAt(*in, offset, chunk.data(), chunk.size())) return nullptr;
        const int64_t bytes = LittleEndian32(chunk.data() + 4);
        if (std::memcmp(chunk.data(), "data", 4) == 0) {
            std::unique_ptr<TCdxaReader> reader(new TCdxaReader);
            reader->in_ = std::move(in);
            const int64_t start = offset + 8;
            // A data chunk that claims more bytes than the file holds is cut to what remains.
            if (!reader->MapSectors(start, std::min(bytes, size - start))) return nullptr;
            return reader;
        }
        // Chunks are padded to an even length. A 5-byte chunk at 12 moves the walk to 12 + 8 + 5 +
        // 1 = 26.
        offset += 8 + bytes + (bytes & 1);
    }
    return nullptr;
}

bool TCdxaReader::MapSectors(int64_t dataStart, int64_t dataBytes) {
    dataStart_ = dataStart;
    int64_t end = 0;
    // A sector is mapped only when some byte lies past its header. With dataBytes = 2 × 2352 + 30,
    // the third sector at 4704 passes (4728 < 4734) and adds min(payload, 6) = 6.
    for (int64_t at = 0; at + kCdSectorHeaderBytes < dataBytes; at += kCdSectorBytes) {
        uint8_t submode = 0;
        if (!ReadAt(*in_, dataStart + at + kSubmodeOffset, &submode, 1)) return false;
        const int64_t payload = (submode & kForm2Bit) ? kForm2DataBytes : kForm1DataBytes;
        // The last sector may be cut short.
        end += std::min(payload, dataBytes - at - kCdSectorHeaderBytes);
        dataEnds_.push_back(end);
    }
    return true;
}

bool TCdxaReader::LoadSector(size_t sector) {
    if (sector == loaded_) return true;
    // Sector n's payload spans dataEnds_[n-1] up to dataEnds_[n]; sector 0 starts at 0.
    const int64_t begin = sector == 0 ? 0 : dataEnds_[sector - 1];
    sector_.resize(size_t(dataEnds_[sector] - begin));
    const int64_t at = dataStart_ + int64_t(sector) * kCdSectorBytes + kCdSectorHeaderBytes;
    if (!ReadAt(*in_, at, sector_.data(), sector_.size())) {
        // A failed read empties the cache, so a later call reads the sector again.
        loaded_ = SIZE_MAX;
        return false;
    }
    loaded_ = sector;
    return true;
}

int TCdxaReader::Read(uint8_t* buffer, int size) {
    int copied = 0;
    while (copied < size && position_ < Size()) {
        // upper_bound finds the first sector whose end lies past the position. With ends 2048 and
        // 4372, position 2048 falls in sector 1.
        const size_t sector = size_t(
            std::upper_bound(dataEnds_.begin(), dataEnds_.end(), position_) - dataEnds_.begin());
        if (!LoadSector(sector)) break;
        const int64_t begin = sector == 0 ? 0 : dataEnds_[sector - 1];
        const int64_t within = position_ - begin;
        // The amount is capped at what is left in this sector, so a request that crosses sectors
        // goes round the loop again.
        const int take = int(std::min<int64_t>(size - copied, int64_t(sector_.size()) - within));
        std::memcpy(buffer + copied, sector_.data() + within, size_t(take));
        copied += take;
        position_ += take;
    }
    return copied;
}

bool TCdxaReader::SeekTo(int64_t offset) {
    if (offset < 0) return false;
    position_ = std::min(offset, Size());
    return true;
}

TMediaInput OpenMediaInput(const std::string& path) {
    TMediaInput opened;
    opened.Cdxa = TCdxaReader::Open(std::make_unique<std::ifstream>(path, std::ios::binary));
    if (!opened.Cdxa) {
        opened.Format = OpenInput(path.c_str());
        return opened;
    }
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    // Each early failure returns an empty input; the reader and anything already allocated are
    // freed with `opened`.
    if (!buffer) return {};
    AVIOContext* io = avio_alloc_context(buffer, kIoBufferBytes, 0, opened.Cdxa.get(), ReadPacket,
                                         nullptr, SeekData);
    if (!io) {
        av_free(buffer);
        return {};
    }
    opened.Io = {io, FreeIo};
    AVFormatContext* context = avformat_alloc_context();
    if (!context) return {};
    context->pb = io;
    // On failure FFmpeg frees the context; the reader and its buffer stay ours.
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) return opened;
    opened.Format.reset(context);
    return opened;
}

} // namespace TaloHelp
