// The sets of the hash paths: a std::unordered_set of ids that hashes by the
// identity, as the standard set comes, until it is rebuilt, once, as a set of
// another type that hashes with the keyed hash. The passes reach it through
// visit(), which hands them whichever set it holds, with its own type, so the
// identity path compiles to the standard set's code and nothing more.
#pragma once

#include "arena.hpp"
#include "id_hash.hpp"
#include <membership/detail/language.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>

namespace attack_boost_v1_1::detail {

template <class KeyEqual>
class IdSet {
public:
    using IdentitySet = std::unordered_set<std::int32_t, std::hash<std::int32_t>, KeyEqual,
        ArenaAllocator<std::int32_t>>;
    using KeyedSet
        = std::unordered_set<std::int32_t, KeyedIdHash, KeyEqual, ArenaAllocator<std::int32_t>>;

    // Empty, with the identity hash or keyed from the start.
    IdSet(const ArenaAllocator<std::int32_t>& allocator, bool keyed)
    {
        if (keyed) {
            keyed_.emplace(0, KeyedIdHash(secretKey()), KeyEqual(), allocator);
        } else {
            identity_.emplace(0, std::hash<std::int32_t>(), KeyEqual(), allocator);
        }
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
        return keyed_ ? f(*keyed_) : f(*identity_);
    }

    template <class F>
    decltype(auto) visit(F&& f) const
    {
        return keyed_ ? f(*keyed_) : f(*identity_);
    }

    [[nodiscard]] bool keyed() const noexcept { return keyed_.has_value(); }

    // About how many more ids the set takes before its load factor makes it
    // rehash.
    [[nodiscard]] std::size_t roomBeforeRehash() const noexcept
    {
        return visit([](const auto& set) {
            const auto limit = static_cast<std::size_t>(static_cast<double>(set.bucket_count())
                * static_cast<double>(set.max_load_factor()));
            return limit > set.size() ? limit - set.size() : 0;
        });
    }

    // Rebuilds the set with the keyed hash, reserved so that it does not rehash
    // while it fills. If that runs out of memory, the set stays as it was:
    // every result stays right, only the bound on time is lost.
    void rekey() noexcept
    {
        if (keyed_) {
            return;
        }
#if ATTACK_BOOST_EXCEPTIONS
        try {
#endif
            keyed_.emplace(
                0, KeyedIdHash(secretKey()), identity_->key_eq(), identity_->get_allocator());
            keyed_->reserve(std::max(identity_->size(), reserveFor_));
            keyed_->insert(identity_->begin(), identity_->end());
            identity_.reset();
#if ATTACK_BOOST_EXCEPTIONS
        } catch (...) { // NOLINT(bugprone-empty-catch): the set as it is still gives right results
            keyed_.reset();
        }
#endif
    }

private:
    std::size_t reserveFor_ = 0;
    std::optional<IdentitySet> identity_;
    std::optional<KeyedSet> keyed_;
};

} // namespace attack_boost_v1_1::detail
