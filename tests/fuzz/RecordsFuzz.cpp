// The stored records one by one, read straight from a stream as the project file, the presets
// and the items embed them: the first input byte picks the record, the rest is the stream. A
// record that refuses its stream must be left as it was; a timeline item is read into a fresh
// item of its class.
#include "FuzzEditor.h"
#include "FuzzInput.h"
#include "TaloAnimateFlyData.h"
#include "TaloAnimateOkType.h"
#include "TaloAnimateText.h"
#include "TaloBaseInterfaceAnimate.h"
#include "TaloBaseInterfaceMusic.h"
#include "TaloBaseInterfacePhoto.h"
#include "TaloProgramImage.h"
#include "TaloPublic.h"
#include "TaloPublicRecords.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using ZonFiles::TStream;

// Reads `record` from the stream; a refused stream must leave it unchanged.
template <typename TRecord, typename TLoad> void ReadRecord(TRecord record, TLoad load) {
    const TRecord before = record;
    if (!load(record) && !(record == before)) {
        std::fprintf(stderr, "a refused record was changed\n");
        std::abort();
    }
}

template <typename TRecord> void ReadRecord(TStream& stream, TRecord record = {}) {
    ReadRecord(std::move(record), [&](TRecord& r) { return r.LoadFromStream(stream); });
}

void ReadFlyData(TStream& stream, const char* version) {
    ReadRecord(TaloAnimate::TTaloFlyBmpData{},
               [&](auto& r) { return r.LoadFromStream(stream, version); });
}

template <typename TItem> void ReadItem(TStream& stream) {
    static fuzzing::TEditor editor;
    editor.Clean();
    TTaloProgramImage timeline{800, 200};
    auto item = std::make_unique<TItem>(&timeline);
    item->LoadFromStream(stream);
}

using TReader = void (*)(TStream&);

// One row per record; the input's first byte picks the row.
const TReader kReaders[] = {
    [](TStream& s) { ReadRecord<TaloPublic::TTaloExchangeParameter>(s); },
    [](TStream& s) { ReadRecord<TaloPublic::TTaloAnimatePar>(s); },
    [](TStream& s) { ReadRecord<TaloAnimate::TTaloTextType>(s); },
    [](TStream& s) { ReadRecord<TaloAnimate::TTaloPoemData>(s); },
    [](TStream& s) { ReadFlyData(s, TaloPublic::CurrentVersion); },
    [](TStream& s) { ReadFlyData(s, "Version4.0"); },
    [](TStream& s) { ReadFlyData(s, "Version3.0"); },
    [](TStream& s) {
        ReadRecord(s, TaloAnimate::TTaloOkType(TaloAnimate::TTaloOkType::TSource::BuiltIn));
    },
    [](TStream& s) { TaloAnimate::ReadCreativeHeader(s, "/fuzz/input.Fni"); },
    [](TStream& s) { ZonFiles::ReadFont(s); },
    [](TStream& s) { ReadItem<TTaloIPhoto>(s); },
    [](TStream& s) { ReadItem<TTaloIExchange>(s); },
    [](TStream& s) { ReadItem<TTaloIMusic>(s); },
    [](TStream& s) { ReadItem<TTaloIAnimate>(s); },
};
constexpr size_t kReaderCount = std::size(kReaders);

// The creative header's strings, which later records are read by, as a fresh editor has them.
void ResetLoaderState() {
    TaloPublic::FileVersion = TaloPublic::CurrentVersion;
    TaloPublic::SavedWorkDirectory.clear();
    TaloPublic::SavedFilePath.clear();
    TaloPublic::LoadedFilePath.clear();
    TaloPublic::CreativeReserved.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    ResetLoaderState();
    const TReader reader = kReaders[data[0] % kReaderCount];
    ZonFiles::TMemoryStream stream(std::vector<uint8_t>(data + 1, data + size));
    reader(stream);
    return 0;
}
