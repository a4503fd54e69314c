# The strict warning sets that engines build with, for FAMILY gcc or clang:
#   g++:     -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
#            -Wold-style-cast -Wuseless-cast -Wcast-align -Wdouble-promotion
#   clang++: -Weverything, less the C++98-compatibility and padding families
# Sets strict_warnings; included by the scripts that compile under them.
if(FAMILY STREQUAL "gcc")
  set(strict_warnings -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wold-style-cast -Wuseless-cast -Wcast-align -Wdouble-promotion)
else()
  set(strict_warnings -Weverything -Wno-c++98-compat -Wno-c++98-compat-pedantic -Wno-padded)
endif()
