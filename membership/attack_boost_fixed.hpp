// AttackBoostFixed: the attack-boost membership updater to use. A drop-in for
// AttackBoostDefective that gives the same list, entry for entry and in the
// same order, for every input, and is faster than it on every input shape
// measured, small lists and crafted ids included.
//
// Contract: after updateBoost(candidates) the list holds, first, every entry it
// held before whose id occurs in candidates, in its old order and with its old
// number of copies; then every candidate id that was not listed before, once
// each, in the order of its first occurrence in candidates.
//
// Cost, for C candidates and B listed units:
// - small updates, C * (2B + C) <= 64 * (2C + B), which holds for every
//   C, B <= 64: linear scans, and no heap allocation beyond the list's growth,
//   so a game loop that updates one object every frame allocates nothing;
// - otherwise O(C + B) expected operations on two std::unordered_set with
//   std::hash (the identity in libstdc++ and libc++), their nodes and the
//   staged new list in one per-call arena (one heap allocation per update,
//   plus the list's growth if it must grow), and one compaction pass. If
//   chosen ids make the sets' chains long, the update notices within O(C + B)
//   walked nodes and goes on with a hash keyed by a secret drawn once per
//   process and build setting: no choice of ids makes it quadratic.
// The machinery is in detail/: scan.hpp and two_set.hpp (the two engines),
// passes.hpp (the choice between them), and id_set.hpp, chain_watch.hpp,
// id_hash.hpp and arena.hpp.
//
// Failure: strong guarantee. If an allocation fails, std::bad_alloc propagates
// and the list is exactly as it was before the call: the same entries, the
// same capacity, the same data(), so pointers and iterators into it stay
// valid. That holds for a failure while a set is rebuilt keyed too. Built
// without exceptions, an allocation failure ends the program, as in the
// standard containers, and a size failure calls ATTACK_BOOST_ON_FAILURE. The first update that
// hashes draws the secret from the platform's generator (getrandom, arc4random_buf or RtlGenRandom,
// and std::random_device elsewhere), which cannot fail the update. Translation units built with and
// without exceptions may be linked into one program: the class and its machinery live in an inline
// namespace named after the setting, and the global name is a using-declaration of it.
//
// One thread at a time per object; separate objects may be used on separate
// threads.
//
// An aggregate with no base, as AttackBoostDefective is: AttackBoostFixed
// b{{1, 2, 3}}, AttackBoostFixed{.currentAttackBoostUnits = list} work the
// same, and updateBoost is the same plain member function,
// void updateBoost(const std::vector<std::int32_t>&), so that
// &AttackBoostFixed::updateBoost has its type, for std::function,
// std::mem_fn, std::invoke, std::bind and decltype. Its code, the hash paths'
// and the standard set's, is so compiled in every translation unit that
// includes this header (docs/limits.md gives the cost); built with
// ATTACK_BOOST_COMPILED_LIB, updateBoost calls the library's compiled update
// (detail/compiled.hpp), and this header includes none of the engines.
#pragma once

#include "detail/compiled.hpp"
#include "detail/language.hpp"
#if !defined(ATTACK_BOOST_COMPILED_LIB)
#include "detail/sets/passes.hpp"
#endif

#include <cstdint>
#include <vector>

namespace attack_boost {
inline namespace ATTACK_BOOST_ABI {

class AttackBoostFixed {
public:
    std::vector<std::int32_t> currentAttackBoostUnits;

    void updateBoost(const std::vector<std::int32_t>& candidates)
    {
#if defined(ATTACK_BOOST_COMPILED_LIB)
        detail::compiledUpdateBoost(currentAttackBoostUnits, candidates); // the library's
#else
        detail::update(currentAttackBoostUnits, candidates,
            detail::choosePath(candidates.size(), currentAttackBoostUnits.size()));
#endif
    }
};

} // namespace ATTACK_BOOST_ABI
} // namespace attack_boost

using attack_boost::AttackBoostFixed;
