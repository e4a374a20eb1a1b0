// Builds the expected bytes of a stored record field by field, little-endian, for byte-exact
// record tests (strings are ASCII or already GBK), and gives the bytes a record writes.
#pragma once

#include "ZonFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testbytes {

class TBytes {
public:
    TBytes& U8(uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    TBytes& I16(int16_t v) { return Little(static_cast<uint16_t>(v), 2); }
    TBytes& I32(int32_t v) { return Little(static_cast<uint32_t>(v), 4); }
    TBytes& F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return Little(bits, 4);
    }
    TBytes& Str(const std::string& bytes) {
        I16(static_cast<int16_t>(bytes.size()));
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    TBytes& Raw(const std::vector<uint8_t>& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    TBytes& Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return I32(l).I32(t).I32(r).I32(b); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    size_t Size() const { return bytes_.size(); }

private:
    TBytes& Little(uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<uint8_t> bytes_;
};

// The bytes `record` writes with its SaveToStream.
std::vector<uint8_t> SavedBytes(const auto& record) {
    ZonFiles::TMemoryStream stream;
    record.SaveToStream(stream);
    EXPECT_TRUE(stream.ok());
    return stream.Bytes();
}

} // namespace testbytes
