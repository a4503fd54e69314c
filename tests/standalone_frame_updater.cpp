// Compiles only if the header brings in everything it uses.
#include <membership/frame_updater.hpp>
