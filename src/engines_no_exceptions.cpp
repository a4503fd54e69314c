// The same engines, compiled with -fno-exceptions (the build sets it for this
// file): their names carry the setting, so both sets live in one library.
#include "engines.cpp" // NOLINT(bugprone-suspicious-include): the same source, another setting
