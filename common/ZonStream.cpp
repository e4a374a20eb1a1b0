/*
 * Byte streams whose failure state is sticky. TStream's Read and Write hand work to a subclass's
 * DoRead and DoWrite, and mark the stream failed on any short transfer, so one ok() check covers a
 * whole run of calls. TMemoryStream keeps its bytes in a growable buffer, and TFileStream wraps a
 * stdio file. TSafeFileWriter sends its writes to a temporary file beside the target and replaces
 * the target only when Commit succeeds; otherwise it deletes the temporary.
 */
#include "ZonStream.h"

#include "Paths.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace ZonFiles {

// A zero count never reaches DoRead and never fails the stream. A short read does: asking for 4
// bytes with 3 left returns 3 and marks the stream failed.
size_t TStream::Read(void* buffer, size_t count) {
    size_t got = count == 0 ? 0 : DoRead(buffer, count);
    if (got < count) failed_ = true;
    return got;
}

bool TStream::Write(const void* buffer, size_t count) {
    if (count == 0) return ok();
    if (DoWrite(buffer, count) < count) failed_ = true;
    return ok();
}

// The result is held at 0, so a position past the end gives 0 rather than a negative count.
int64_t TStream::Remaining() const { return std::max<int64_t>(0, Size() - Position()); }

bool TMemoryStream::Seek(int64_t position) {
    // Seeking to Size() itself is allowed and anything beyond it is refused, so position_ never
    // passes the end and the subtraction in DoRead cannot wrap.
    if (position < 0 || position > Size()) return false;
    position_ = static_cast<size_t>(position);
    return true;
}

size_t TMemoryStream::DoRead(void* buffer, size_t count) {
    size_t got = std::min(count, bytes_.size() - position_);
    if (got == 0) return 0; // an empty stream has no data pointer to copy from
    std::memcpy(buffer, bytes_.data() + position_, got);
    position_ += got;
    return got;
}

size_t TMemoryStream::DoWrite(const void* buffer, size_t count) {
    if (count == 0) return 0;
    // A write that runs past the end grows the buffer; a write inside it overwrites bytes in
    // place.
    if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ += count;
    return count;
}

TFileStream::TFileStream(const std::string& path, TMode mode)
    : file_(std::fopen(path.c_str(), mode == TMode::Read ? "rb" : "wb")) {
    if (!file_) MarkFailed();
}

int64_t TFileStream::Position() const { return file_ ? ftello(file_.get()) : 0; }

int64_t TFileStream::Size() const {
    if (!file_) return 0;
    // The flush comes first so that bytes still held in stdio's buffer count in the size.
    std::fflush(file_.get());
    struct stat info {};
    return fstat(fileno(file_.get()), &info) == 0 ? info.st_size : 0;
}

bool TFileStream::Seek(int64_t position) {
    return file_ && fseeko(file_.get(), position, SEEK_SET) == 0;
}

bool TFileStream::Flush(bool toDisk) {
    if (!file_ || std::fflush(file_.get()) != 0 || (toDisk && fsync(fileno(file_.get())) != 0))
        MarkFailed();
    return ok();
}

size_t TFileStream::DoRead(void* buffer, size_t count) {
    return file_ ? std::fread(buffer, 1, count, file_.get()) : 0;
}

size_t TFileStream::DoWrite(const void* buffer, size_t count) {
    return file_ ? std::fwrite(buffer, 1, count, file_.get()) : 0;
}

TSafeFileWriter::TSafeFileWriter(const std::string& path, TSaveKind kind)
    : path_(path), kind_(kind) {
    tempPath_ = talo::CreateTemporaryBeside(path);
    if (!tempPath_.empty()) {
        temp_ = std::make_unique<TFileStream>(tempPath_, TFileStream::TMode::Write);
    } else {
        // Without a temporary, a stream on an empty path fails to open, which leaves the writer
        // failed so Commit refuses.
        temp_ = std::make_unique<TFileStream>("", TFileStream::TMode::Read);
    }
    if (!temp_->ok()) MarkFailed();
}

TSafeFileWriter::~TSafeFileWriter() {
    if (!committed_ && !tempPath_.empty()) {
        // The temporary is closed before it is removed.
        temp_.reset();
        std::remove(tempPath_.c_str());
    }
}

bool TSafeFileWriter::Commit() {
    if (committed_) return true;
    const bool kept = kind_ == TSaveKind::Kept;
    // A Kept save is also synced to disk. The temporary is then closed, so every byte is written
    // out before rename puts it over the target.
    if (ok() && temp_->ok() && temp_->Flush(kept)) {
        temp_.reset();
        if (std::rename(tempPath_.c_str(), path_.c_str()) == 0) {
            committed_ = true;
            if (kept) talo::RemoveStaleTemporaries(path_);
            return true;
        }
    }
    MarkFailed();
    return false;
}

size_t TSafeFileWriter::DoRead(void* buffer, size_t count) { return 0; }

size_t TSafeFileWriter::DoWrite(const void* buffer, size_t count) {
    return temp_->Write(buffer, count) ? count : 0;
}

} // namespace ZonFiles
