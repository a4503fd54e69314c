// For the API reference check's own test: a documented class with one public
// member and one macro that docs/api.md has no entry for, beside names the
// check must pass over (a documented member, private and detail names).
#pragma once

#define ATTACK_BOOST_ADDED_WITHOUT_AN_ENTRY 1

namespace attack_boost {
namespace detail {
class NotPublic {
public:
    void notPublicEither();
};
} // namespace detail

template <class Id>
class BasicFrameUpdater {
public:
    void update(int candidates);
    void addedWithoutAnEntry();

private:
    int hidden_ = 0;
};
} // namespace attack_boost
