/*
 * Adapts TTaloVideoRecorder to the video-item interface; InstallItemVideoReader makes each new
 * video item read through it.
 */
#include "TaloItemVideoReader.h"

bool TTaloItemVideoReader::Open(const std::string& path) {
    recorder_.Open(path);
    // A recorder that opened but holds another file name counts as failure.
    return recorder_.IsOpen && recorder_.FileName == path;
}

bool TTaloItemVideoReader::GetFrame(int ms, talo::TBitmap& frame) {
    if (!recorder_.IsOpen) return false;
    recorder_.Seek(ms);
    if (!recorder_.WaitFrame()) return false;
    recorder_.CopyFrame(&frame);
    return true;
}

void InstallItemVideoReader() {
    SetItemVideoFactory([] { return std::make_unique<TTaloItemVideoReader>(); });
}
