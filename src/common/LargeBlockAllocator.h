#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <sys/mman.h>

namespace kiri {

// An allocator for the large arrays of records that a listing fills in one
// go (a hundred thousand members): a block of 1 MiB or more is mapped from
// the system on huge-page boundaries and asks for huge pages, so that
// filling it costs a few page faults rather than one for every 4 KiB.
// Without huge pages it works all the same. Smaller blocks come from
// operator new.
template <typename T> class LargeBlockAllocator {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                  "small blocks come from the plain operator new");

public:
    using value_type = T;

    LargeBlockAllocator() noexcept = default;
    template <typename U> LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        const std::size_t bytes = count * sizeof(T);
        if (bytes < largeBlock) {
            return static_cast<T*>(::operator new(bytes));
        }
        const std::size_t size = mappedSize(bytes);
        // One huge page more than needed, for the start to be moved to a
        // boundary; what lies outside the block is given back at once.
        void* mapped = mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            throw std::bad_alloc();
        }
        const auto raw = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t start = (raw + hugePage - 1) & ~(hugePage - 1);
        if (start > raw) {
            munmap(mapped, start - raw);
        }
        if (start + size < raw + size + hugePage) {
            munmap(reinterpret_cast<void*>(start + size), raw + hugePage - start);
        }
        madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
        return reinterpret_cast<T*>(start);
    }

    void deallocate(T* block, std::size_t count) noexcept {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < largeBlock) {
            ::operator delete(block);
            return;
        }
        munmap(block, mappedSize(bytes));
    }

    friend bool operator==(const LargeBlockAllocator&, const LargeBlockAllocator&) noexcept {
        return true;
    }

private:
    static constexpr std::size_t largeBlock = std::size_t{1} << 20;
    static constexpr std::size_t hugePage = std::size_t{2} << 20;
    static std::size_t mappedSize(std::size_t bytes) {
        return (bytes + hugePage - 1) & ~(hugePage - 1);
    }
};

} // namespace kiri
