// The byte streams that every file of the system is read from and written to: a memory stream,
// a file stream, and a file writer that replaces its target only when every write succeeded.
// A stream remembers its first failure (short read, failed write, refused value), so a reader or
// writer can test once at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ZonFiles {

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to `count` bytes; a short read marks the stream failed.
    size_t Read(void* buffer, size_t count);
    // Writes all `count` bytes or marks the stream failed.
    bool Write(const void* buffer, size_t count);

    virtual int64_t Position() const = 0;
    virtual int64_t Size() const = 0;
    virtual bool Seek(int64_t position) = 0;
    int64_t Remaining() const;

    bool ok() const { return !failed_; }
    void MarkFailed() { failed_ = true; }

protected:
    virtual size_t DoRead(void* buffer, size_t count) = 0;
    virtual size_t DoWrite(const void* buffer, size_t count) = 0;

private:
    bool failed_ = false;
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    int64_t Position() const override { return static_cast<int64_t>(position_); }
    int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
    bool Seek(int64_t position) override;
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

protected:
    size_t DoRead(void* buffer, size_t count) override;
    size_t DoWrite(const void* buffer, size_t count) override;

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

// A file opened for reading ("rb") or for writing ("wb"); ok() is false when it did not open.
class TFileStream : public TStream {
public:
    enum class TMode { Read, Write };
    TFileStream(const std::string& path, TMode mode);

    int64_t Position() const override;
    int64_t Size() const override;
    bool Seek(int64_t position) override;
    // Flushes buffered data to the file, and to the disk when `toDisk`; false (and the stream
    // failed) when that fails.
    bool Flush(bool toDisk = true);

protected:
    size_t DoRead(void* buffer, size_t count) override;
    size_t DoWrite(const void* buffer, size_t count) override;

private:
    struct TCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, TCloser> file_;
};

// Reading a whole file: TStreamReader in(path); if (!in.ok()) ...
class TStreamReader : public TFileStream {
public:
    explicit TStreamReader(const std::string& path) : TFileStream(path, TMode::Read) {}
};

// What a saved file is. A kept file (a project, a picture, settings) is flushed to the disk
// before it is put in place, and the temporaries a killed save of it left beside it go then. A
// scratch file (a composed picture in the temporary folder) serves only the process that
// writes it, under a name no other process saves: it needs neither, and looking for stale
// temporaries reads the whole folder, which killed runs may have filled, at every save.
enum class TSaveKind { Kept, Scratch };

// Writes to a temporary file beside `path`; Commit() renames it over `path` only when every
// write succeeded, so a failed save never damages the file that was there. Without Commit()
// the temporary file is removed; temporaries a killed save of a kept file left go at the next
// good Commit().
class TSafeFileWriter : public TStream {
public:
    explicit TSafeFileWriter(const std::string& path, TSaveKind kind = TSaveKind::Kept);
    ~TSafeFileWriter() override;
    TSafeFileWriter(const TSafeFileWriter&) = delete;
    TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

    int64_t Position() const override { return temp_->Position(); }
    int64_t Size() const override { return temp_->Size(); }
    bool Seek(int64_t position) override { return temp_->Seek(position); }
    bool Commit();

protected:
    size_t DoRead(void* buffer, size_t count) override;
    size_t DoWrite(const void* buffer, size_t count) override;

private:
    std::string path_;
    TSaveKind kind_;
    std::string tempPath_;
    std::unique_ptr<TFileStream> temp_;
    bool committed_ = false;
};

} // namespace ZonFiles
