// Compiles only if the header brings in everything it uses.
#include <membership/version.hpp>
