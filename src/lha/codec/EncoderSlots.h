#pragma once

#include "lha/codec/ChunkEncoder.h"
#include "lha/codec/MethodParams.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace kiri::lha {

// Bounds how many encoder states (a match finder and a chunk's parse
// buffers, a few MiB each) exist at once in the process, and hands them on
// from one stream or segment to the next instead of freeing them. Members
// encoded ahead on worker threads and the segments of a large member encoded
// side by side draw from the same slots, so their sum, not each count alone,
// sets the peak memory of an add. A holder never waits for another slot
// while it holds one, so taking slots cannot deadlock. When no slot is held
// all states but one are freed.
class EncoderSlots {
public:
    // As many as the encoder's own thread limit: more would not run faster.
    static constexpr unsigned capacity = 8;

    // Holds one slot from construction to destruction; waits for a free one.
    class Held {
    public:
        Held();
        ~Held();
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

        // The slot's encoder, set up as a new one with these settings.
        ChunkEncoder& encoder(const MethodParams& params, unsigned hashBits, bool firstOfStream);

    private:
        std::unique_ptr<ChunkEncoder> encoder_;
    };

    // The most slots ever held at once.
    static unsigned peakInUse();

private:
    static EncoderSlots& instance();
    std::unique_ptr<ChunkEncoder> take();
    void give(std::unique_ptr<ChunkEncoder> encoder);

    std::mutex mutex_;
    std::condition_variable freed_;
    unsigned used_ = 0;
    unsigned peak_ = 0;
    std::vector<std::unique_ptr<ChunkEncoder>> idle_; // states kept for the next holder
};

} // namespace kiri::lha
