#include "lha/codec/EncoderSlots.h"

#include <algorithm>
#include <iterator>

namespace kiri::lha {

EncoderSlots& EncoderSlots::instance() {
    static EncoderSlots slots;
    return slots;
}

std::unique_ptr<ChunkEncoder> EncoderSlots::take() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return used_ < capacity; });
    ++used_;
    peak_ = std::max(peak_, used_);
    if (idle_.empty()) {
        return nullptr;
    }
    std::unique_ptr<ChunkEncoder> encoder = std::move(idle_.back());
    idle_.pop_back();
    return encoder;
}

void EncoderSlots::give(std::unique_ptr<ChunkEncoder> encoder) {
    std::vector<std::unique_ptr<ChunkEncoder>> unused;
    {
        const std::lock_guard lock(mutex_);
        --used_;
        if (encoder) {
            idle_.push_back(std::move(encoder));
        }
        if (used_ == 0 && idle_.size() > 1) {
            // One state stays for the next stream: the application adds one
            // file per command, and making a state anew (its memory mapped
            // and touched afresh) cost more than encoding a small file.
            // The others are freed below, outside the lock.
            unused.assign(std::make_move_iterator(idle_.begin() + 1),
                          std::make_move_iterator(idle_.end()));
            idle_.resize(1);
        }
    }
    freed_.notify_one();
}

unsigned EncoderSlots::peakInUse() {
    EncoderSlots& slots = instance();
    const std::lock_guard lock(slots.mutex_);
    return slots.peak_;
}

EncoderSlots::Held::Held() : encoder_(instance().take()) {
}

EncoderSlots::Held::~Held() {
    instance().give(std::move(encoder_));
}

ChunkEncoder& EncoderSlots::Held::encoder(const MethodParams& params, unsigned hashBits,
                                          bool firstOfStream) {
    if (encoder_) {
        encoder_->restart(params, hashBits, firstOfStream);
    } else {
        encoder_ = std::make_unique<ChunkEncoder>(params, hashBits, firstOfStream);
    }
    return *encoder_;
}

} // namespace kiri::lha
