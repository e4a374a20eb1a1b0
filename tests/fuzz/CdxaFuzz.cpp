// The VCD sector reader: any bytes as a ".dat" file, read whole, in pieces and after seeks; then
// the same bytes demuxed through it as the file player opens them. It must never read outside
// what it holds nor loop without end.
#include "CdxaInput.h"
#include "FuzzInput.h"

extern "C" {
#include <libavutil/log.h>
}

#include <sstream>
#include <vector>

namespace {

// Enough to cross several sectors of a short input, little enough to stay fast.
constexpr int kMaxPackets = 64;

void ReadWholeAndAcrossSectors(const uint8_t* data, size_t size) {
    auto in = std::make_unique<std::istringstream>(
        std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    std::unique_ptr<TaloHelp::TCdxaReader> reader = TaloHelp::TCdxaReader::Open(std::move(in));
    if (!reader) return;
    std::vector<uint8_t> buffer(4099);
    int64_t total = 0;
    for (int got; (got = reader->Read(buffer.data(), int(buffer.size()))) > 0;)
        total += got;
    if (total != reader->Size()) __builtin_trap();
    // Back into the middle, across a sector bound, and past the end.
    for (int64_t at : {reader->Size() / 2, int64_t(2323), reader->Size() + 7}) {
        reader->SeekTo(at);
        if (reader->Read(buffer.data(), 3000) < 0) __builtin_trap();
    }
}

void Demux(const std::string& path) {
    TaloHelp::TMediaInput input = TaloHelp::OpenMediaInput(path);
    if (!input.Format) return;
    avformat_find_stream_info(input.Format.get(), nullptr);
    TaloHelp::TPacket packet(av_packet_alloc());
    for (int i = 0; i < kMaxPackets && av_read_frame(input.Format.get(), packet.get()) >= 0; ++i)
        av_packet_unref(packet.get());
    avformat_seek_file(input.Format.get(), -1, 0, 0, 0, AVSEEK_FLAG_BYTE);
    if (av_read_frame(input.Format.get(), packet.get()) >= 0) av_packet_unref(packet.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    av_log_set_level(AV_LOG_QUIET);
    ReadWholeAndAcrossSectors(data, size);
    Demux(fuzzing::InputFile(data, size, ".dat"));
    return 0;
}
