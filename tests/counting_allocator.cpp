/*
 * Routes the global operator new and delete forms through one allocating and one releasing helper,
 * so that a test can count heap use and force a failure. Each new form ends in allocate, which may
 * refuse the request and otherwise updates the counters that the accessors read; each delete form
 * ends in release, which lowers the live count. The counters are plain integers without locking,
 * so exact counts need one allocating thread at a time.
 */
#include "counting_allocator.hpp"

#include <cstdlib>
#include <new>
#if defined(_WIN32)
#include <malloc.h> // _aligned_malloc: the Windows C runtime has no aligned_alloc
#endif

namespace {

std::size_t allocationCount = 0;
std::size_t liveCount = 0;
std::size_t countdown = 0; // 0: no failure armed

void* allocate(std::size_t size, std::size_t alignment)
{
    // After failAfter(2) the first call takes the countdown to 1 and proceeds, the second takes it
    // to 0 and fails. Zero also means disarmed, so later calls succeed again.
    if (countdown != 0 && --countdown == 0) {
        return nullptr;
    }
    // malloc(0) may return null, which would pass for a failure here.
    if (size == 0) {
        size = 1;
    }
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else {
#if defined(_WIN32)
        p = _aligned_malloc(size, alignment);
#else
        // aligned_alloc wants a size that is a multiple of the alignment.
        p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
#endif
    }
    // Failed attempts, forced or real, leave both counters alone.
    if (p != nullptr) {
        ++allocationCount;
        ++liveCount;
    }
    return p;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment)
{
    void* p = allocate(size, alignment);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

// The largest alignment that malloc guarantees.
constexpr std::size_t plain = alignof(std::max_align_t);

// Over-aligned memory goes back through the aligned forms of delete, which
// pass the alignment on.
void release(void* p, std::size_t alignment = plain) noexcept
{
    if (p != nullptr) {
        --liveCount;
#if defined(_WIN32)
        // Must mirror the split in allocate: _aligned_malloc blocks need _aligned_free, and malloc
        // blocks need free.
        if (alignment > plain) {
            _aligned_free(p);
            return;
        }
#else
        // Elsewhere free also takes aligned_alloc memory, so the alignment goes unused.
        static_cast<void>(alignment);
#endif
        std::free(p);
    }
}

} // namespace

namespace counting_allocator {

std::size_t allocations() noexcept { return allocationCount; }
std::size_t live() noexcept { return liveCount; }
void failAfter(std::size_t k) noexcept { countdown = k; }

} // namespace counting_allocator

void* operator new(std::size_t size) { return allocateOrThrow(size, plain); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, plain); }
void* operator new(std::size_t size, std::align_val_t al)
{
    return allocateOrThrow(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al)
{
    return allocateOrThrow(size, static_cast<std::size_t>(al));
}
// The nothrow forms report a forced failure as null, not as an exception.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, plain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, plain);
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<std::size_t>(al));
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t al) noexcept
{
    release(p, static_cast<std::size_t>(al));
}
void operator delete[](void* p, std::align_val_t al) noexcept
{
    release(p, static_cast<std::size_t>(al));
}
void operator delete(void* p, std::size_t, std::align_val_t al) noexcept
{
    release(p, static_cast<std::size_t>(al));
}
void operator delete[](void* p, std::size_t, std::align_val_t al) noexcept
{
    release(p, static_cast<std::size_t>(al));
}
// A nothrow new expression calls this form when the constructor throws, which keeps the live count
// balanced.
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t al, const std::nothrow_t&) noexcept
{
    release(p, static_cast<std::size_t>(al));
}
void operator delete[](void* p, std::align_val_t al, const std::nothrow_t&) noexcept
{
    release(p, static_cast<std::size_t>(al));
}
