// The sets of the hash paths: a std::unordered_set of ids that hashes by the
// identity, as the standard set comes, until its ids are copied, once, into a
// set of another type that hashes with the keyed hash, which then takes over.
// The passes reach them through visit(), which hands them the set in use, with
// its own type, so the identity path compiles to the standard set's code and
// nothing more.
#pragma once

#include "../id_hash.hpp"
#include "../language.hpp"
#include "arena.hpp"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <unordered_set>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {
namespace detail {

template <class KeyEqual>
class IdSet {
public:
    // The passes restore nothing after a comparison throws. std::equal_to is
    // not declared noexcept, but comparing two ints cannot throw.
    static constexpr bool nothrowEqual = (std::is_same_v<KeyEqual, std::equal_to<std::int32_t>>)
        || (std::is_nothrow_invocable_r_v<bool, const KeyEqual&, std::int32_t, std::int32_t>);
    static_assert(nothrowEqual, "the sets' KeyEqual must not throw");

    using IdentitySet = std::unordered_set<std::int32_t, std::hash<std::int32_t>, KeyEqual,
        ArenaAllocator<std::int32_t>>;
    using KeyedSet
        = std::unordered_set<std::int32_t, KeyedIdHash, KeyEqual, ArenaAllocator<std::int32_t>>;

    // Empty, with the identity hash or keyed from the start. Both sets are
    // made here, one of them to stay empty for now: an empty standard set
    // allocates nothing.
    IdSet(const ArenaAllocator<std::int32_t>& allocator, bool keyed)
        : identity_(0, std::hash<std::int32_t>(), KeyEqual(), allocator)
        , keyed_(0, KeyedIdHash(secretKey()), KeyEqual(), allocator)
        , isKeyed_(keyed)
    {
    }

    // Reserves for count elements, now and after a rebuild.
    void reserve(std::size_t count)
    {
        reserveFor_ = count;
        visit([count](auto& set) { set.reserve(count); });
    }

    template <class F>
    decltype(auto) visit(F&& f)
    {
        return isKeyed_ ? f(keyed_) : f(identity_);
    }

    template <class F>
    decltype(auto) visit(F&& f) const
    {
        return isKeyed_ ? f(keyed_) : f(identity_);
    }

    [[nodiscard]] bool keyed() const noexcept { return isKeyed_; }

    [[nodiscard]] bool contains(std::int32_t id) const
    {
        return visit([id](const auto& set) { return set.find(id) != set.end(); });
    }

    // How many more ids the set takes before an insertion makes it rehash, by
    // the rule that libstdc++ and libc++ follow: size() may not exceed
    // bucket_count() * max_load_factor(). A set of no elements and at most one
    // bucket rehashes on its first insertion in both. (Were a library to
    // rehash earlier, a block could span a rehash and be read in the new
    // buckets: a weaker watch, never a wrong list.)
    [[nodiscard]] std::size_t roomBeforeRehash() const noexcept
    {
        return visit([](const auto& set) -> std::size_t {
            if (set.empty() && set.bucket_count() <= 1) {
                return 0;
            }
            const auto limit = static_cast<std::size_t>(static_cast<double>(set.bucket_count())
                * static_cast<double>(set.max_load_factor()));
            return limit > set.size() ? limit - set.size() : 0;
        });
    }

    // Rebuilds the set with the keyed hash, reserved so that it does not rehash
    // while it fills. If that runs out of memory, std::bad_alloc propagates and
    // the set is as it was: the defence is never left off while the update
    // goes on. The keyed set is filled aside and then takes over.
    void rekey()
    {
        if (isKeyed_) {
            return;
        }
        keyed_.clear(); // what a failed rebuild left
        keyed_.reserve(identity_.size() > reserveFor_ ? identity_.size() : reserveFor_);
        keyed_.insert(identity_.begin(), identity_.end());
        isKeyed_ = true;
    }

private:
    std::size_t reserveFor_ = 0;
    IdentitySet identity_;
    KeyedSet keyed_;
    bool isKeyed_;
};

} // namespace detail
} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost
