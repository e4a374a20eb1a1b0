#include "TaloRecorderLink.h"

#include "HelpConventions.h"

TTaloRecorderLink::TTaloRecorderLink(TkvDx8* device, TMakingCalls calls)
    : Recorder(device, calls) {}

void TTaloRecorderLink::SetStopLimit(int64_t limit) {
    TaloHelp::StoreCaller<int64_t>(&Recorder.StopLimit, limit);
}

TTaloRecorderFactory MediaLibraryRecorders() {
    return [](TkvDx8* device) { return std::make_unique<TTaloRecorderLink>(device); };
}
