// A device holder on the recording backend, for exact geometry tests.
#pragma once

#include "kvDx8.h"
#include "kvRecordingDevice.h"

#include <memory>

inline std::unique_ptr<TkvDx8> MakeRecordingDx8(int width = 352, int height = 288) {
    auto dx8 = std::make_unique<TkvDx8>(nullptr, false, width, height, 0, 0, true, true, [](UINT) {
        return std::make_unique<TkvRecordingDirect3D>();
    });
    return dx8;
}

inline TkvRecordingDevice& Recorder(TkvDx8& dx8) {
    return static_cast<TkvRecordingDevice&>(*dx8.Device);
}
