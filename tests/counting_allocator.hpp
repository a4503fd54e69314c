// Replaces the global operator new/delete family (counting_allocator.cpp) with a
// version that counts allocations and can be told to fail the k-th one.
#pragma once

#include <cstddef>

namespace counting_allocator {

// Allocations made since the program started.
std::size_t allocations() noexcept;
// Allocations not yet returned.
std::size_t live() noexcept;
// Makes the k-th allocation from now throw std::bad_alloc (k >= 1); 0 disarms.
void failAfter(std::size_t k) noexcept;

} // namespace counting_allocator
