// Compiles only if the header brings in everything it uses.
#include <membership/attack_boost_defective.hpp>
