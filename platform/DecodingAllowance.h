// The memory that picture decodes running at one time may hold together. A decode takes its
// share before it allocates and holds it while it lives: the share is given back however the
// decode ends (a result, a refusal, an exception). Decodes wait while the others hold too much;
// one alone always goes ahead, so no decode waits for ever.
#pragma once

#include "Bitmap.h"

#include <cstdint>

namespace talo {

// What all decodes may hold together: one decode of the largest multi-scan JPEG picture the
// reader keeps (MaxPicturePixels in three planes of 2-byte coefficients, and room for its rows).
constexpr int64_t DecodingAllowanceBytes = MaxPicturePixels * 3 * 2 + (int64_t(32) << 20);

class TDecodingShare {
public:
    // Takes `bytes` (at most the whole allowance), waiting while the other decodes' shares and
    // this one would go over the allowance.
    explicit TDecodingShare(int64_t bytes);
    ~TDecodingShare(); // gives it back
    TDecodingShare(const TDecodingShare&) = delete;
    TDecodingShare& operator=(const TDecodingShare&) = delete;

    int64_t Bytes() const { return bytes_; }

private:
    int64_t bytes_;
};

// What the decodes running now hold together.
int64_t DecodingBytesHeld();

// How many decodes are waiting for their share now.
int DecodingSharesWaiting();

} // namespace talo
