// Bounds the work of a set that hashes ids by their identity, against ids
// chosen to share buckets.
//
// Counting every node that the set's operations walk costs 5 to 16% on honest
// ids, and even a countdown to the next sample, kept per operation, cost 4 to
// 9% here. So the passes run their operations in blocks of up to watchBlock,
// in loops that hold nothing but the set's own operations, and after each
// block the watch reads the length of one chain: that of one operation of the
// block, picked from a per-call secret seed, which stands for the whole block.
// A block never spans a rehash: it stops before the insertion that would make
// the set rehash, which runs alone with its chain read before it, in the table
// that it walks. So every reading is taken in the table that the operations it
// stands for went through. After a rehash the next block's first operation is
// read as well, in the new buckets, which is when ids that share a bucket of
// the new size come together.
//
// The readings sum to an estimate of the nodes walked. When one reading
// exceeds longChain, or the sum exceeds a budget linear in C + B, the set is
// rebuilt with the keyed hash (id_set.hpp, id_hash.hpp), where no choice of
// ids makes long chains, and the operations go on in it: nothing is redone.
//
// Ids that make chains long and keep them long are caught within a block. The
// worst case is an adversary who spreads a few long walks among cheap ones:
// not knowing the seed, it cannot tell which operation is read, so it gets
// about one block of long walks, each at most the whole set, before one is
// seen. The work of an update stays linear in C + B either way.
#pragma once

#include "../language.hpp"

#include <cstddef>
#include <cstdint>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

// Estimated chain nodes that the sets of one update may walk, each, before
// they are rebuilt. With a load factor of at most 1, an operation on
// well-spread ids walks one or two nodes: four per operation leaves room for
// the estimate's spread, and the constant for the few samples of small sets.
constexpr std::uint64_t chainBudget(std::size_t candidates, std::size_t listed) noexcept
{
    const std::uint64_t operations = candidates; // no narrower than std::size_t anywhere
    return 4 * (operations + listed) + 512;
}

// One reading of more nodes than this sets the rebuild off at once. With a
// load factor of at most 1, well-spread ids make such a chain with a
// probability of about one in 10^15 per bucket; shorter chains count against
// the budget instead.
inline constexpr std::size_t longChain = 16;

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
        return narrowTo<std::size_t>((state_ >> 32U) * n >> 32U);
    }

private:
    std::uint64_t state_;
};

// The number of nodes in the chain that an operation for id walks. A set may
// have no buckets at all (libc++ leaves an empty set so), and then there is no
// chain to read: bucket() would name a bucket that does not exist.
template <class StdSet>
std::size_t chainLength(const StdSet& set, std::int32_t id) noexcept
{
    return set.bucket_count() == 0 ? 0 : set.bucket_size(set.bucket(id));
}

// Watches one IdSet (id_set.hpp) over the operations of one update.
class ChainWatch {
public:
    // Operations until the update ends are budgeted at budget walked nodes.
    template <class Set>
    ChainWatch(const Set& set, std::uint64_t budget) noexcept
        : bucketCount_(bucketCount(set))
        , budget_(budget)
        , watching_(!set.keyed())
    {
    }

    // Before a block whose first operation is for id. If the set has rehashed
    // since the last look, that operation's chain is read in the new buckets.
    template <class Set>
    void beforeBlock(Set& set, std::int32_t id)
    {
        if (watching_ && bucketCount(set) != bucketCount_) {
            bucketCount_ = bucketCount(set);
            read(set, id, 1);
        }
    }

    // Reads the chain of id, which stands for that many operations walked in
    // the set as it is now. May rebuild the set keyed: std::bad_alloc then
    // propagates, and the set is as it was.
    template <class Set>
    void read(Set& set, std::int32_t id, std::size_t operations)
    {
        if (!watching_) {
            return;
        }
        const std::size_t chain = set.visit([id](const auto& s) { return chainLength(s, id); });
        const std::uint64_t walked = operations;
        walked_ += walked * chain;
        if (chain > longChain || walked_ > budget_) {
            set.rekey();
            watching_ = false;
        }
    }

private:
    template <class Set>
    static std::size_t bucketCount(const Set& set) noexcept
    {
        return set.visit([](const auto& s) { return s.bucket_count(); });
    }

    std::size_t bucketCount_;
    std::uint64_t budget_;
    std::uint64_t walked_ = 0;
    bool watching_;
};

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
