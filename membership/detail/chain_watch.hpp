// Bounds the work of a set that hashes ids by their identity, against ids
// chosen to share buckets.
//
// Counting every node that the set's operations walk would cost 5 to 16% on
// honest ids. Instead the watch reads, before a sample of the operations, the
// length of the chain that the operation is about to walk. The samples fall at
// random gaps of 1 to 128 operations, drawn from a per-call secret seed, and
// on the first operation after each rehash. Each reading stands for the
// operations since the one before, so their sum estimates the nodes walked.
// When one reading exceeds longChain, or the sum exceeds a budget linear in
// C + B, the set is rebuilt with the keyed hash (id_hash.hpp), where no choice
// of ids makes long chains, and the operations go on in it: nothing is redone.
//
// Ids that make chains long and keep them long are caught within a gap. The
// worst case is an adversary who spreads a few long walks among cheap ones:
// not knowing the seed, it cannot steer clear of the samples, so it gets
// about one gap of long walks, each at most the whole set, before one is seen.
// The work of an update stays linear in C + B either way.
#pragma once

#include "id_hash.hpp"
#include "language.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace attack_boost::detail {

// Estimated chain nodes that the sets of one update may walk, each, before
// they are rebuilt. With a load factor of at most 1, an operation on
// well-spread ids walks about one node; eight per operation leaves ample room.
constexpr std::uint64_t chainBudget(std::size_t candidates, std::size_t listed) noexcept
{
    return 8 * (static_cast<std::uint64_t>(candidates) + listed) + 256;
}

// One reading of more nodes than this sets the rebuild off at once. With a
// load factor of at most 1, well-spread ids make such a chain with a
// probability far below one in 10^30.
inline constexpr std::size_t longChain = 32;

// The watches read one chain for every this many operations.
inline constexpr std::size_t watchBlock = 128;

// Picks the operation of each block that a watch reads: xorshift64 from a
// per-call secret seed, cheap and good enough to place samples.
class SampleRandom {
public:
    explicit SampleRandom(std::uint64_t seed) noexcept
        : state_(seed | 1U)
    {
    }
    // Uniform enough in [0, n), for n <= watchBlock.
    std::size_t below(std::size_t n) noexcept
    {
        state_ ^= state_ << 13U;
        state_ ^= state_ >> 7U;
        state_ ^= state_ << 17U;
        return static_cast<std::size_t>((state_ >> 32U) * n >> 32U);
    }

private:
    std::uint64_t state_;
};

template <class Set>
class ChainWatch {
public:
    // Watches set, whose operations until the update ends are budgeted at
    // budget walked nodes. A rebuilt set is reserved for at least reserveFor
    // elements, so it does not rehash while it fills.
    ChainWatch(Set& set, std::size_t reserveFor, std::uint64_t budget) noexcept
        : set_(&set)
        , bucketCount_(set.bucket_count())
        , reserveFor_(reserveFor)
        , budget_(budget)
        , watching_(true)
    {
    }

    // A watch that never looks, for a set already keyed.
    explicit ChainWatch(Set& set) noexcept
        : set_(&set)
    {
    }

    // Before a block whose first operation is for id. If the set has rehashed
    // since the last look, which is when ids that share a bucket of the new
    // size come together, that operation's chain is read first.
    void beforeBlock(std::int32_t id) noexcept
    {
        if (watching_ && set_->bucket_count() != bucketCount_) {
            bucketCount_ = set_->bucket_count();
            read(id, 1);
        }
    }

    // After a block of operations, one of which, chosen at random, was for id:
    // its chain stands for the whole block.
    void afterBlock(std::int32_t id, std::size_t operations) noexcept
    {
        if (watching_) {
            read(id, operations);
        }
    }

    bool rekeyed() const noexcept { return rekeyed_; }

private:
    void read(std::int32_t id, std::size_t operations) noexcept
    {
        const std::size_t chain = set_->bucket_size(set_->bucket(id));
        walked_ += static_cast<std::uint64_t>(operations) * chain;
        if (chain > longChain || walked_ > budget_) {
            rekey();
            watching_ = false;
        }
    }

    // Rebuilds the set with the keyed hash. If that runs out of memory, the set
    // stays as it was: every result stays right, only the bound on time is lost.
    void rekey() noexcept
    {
#if ATTACK_BOOST_EXCEPTIONS
        try {
#endif
            Set rebuilt(0, IdHash(secretKey()), set_->key_eq(), set_->get_allocator());
            rebuilt.reserve(std::max(set_->size(), reserveFor_));
            rebuilt.insert(set_->begin(), set_->end());
            set_->swap(rebuilt);
            rekeyed_ = true;
#if ATTACK_BOOST_EXCEPTIONS
        } catch (...) { // NOLINT(bugprone-empty-catch): the set as it is still gives right results
        }
#endif
    }

    Set* set_;
    std::size_t bucketCount_ = 0;
    std::size_t reserveFor_ = 0;
    std::uint64_t budget_ = 0;
    std::uint64_t walked_ = 0;
    bool watching_ = false;
    bool rekeyed_ = false;
};

} // namespace attack_boost::detail
