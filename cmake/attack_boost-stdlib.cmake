# attack_boost_standard_library(<out>): which C++ standard library this
# project's C++ compiler and flags build against: libstdc++, libc++, MSVC STL,
# or unknown. The compiled library is built per standard library, since
# their std::vector and std::allocator are different types: the package
# records the one it was built with and refuses a project on another.
include(CheckCXXSourceCompiles)

function(attack_boost_standard_library out)
  foreach(entry IN ITEMS "libstdc++|__GLIBCXX__" "libc++|_LIBCPP_VERSION" "MSVC STL|_MSVC_STL_VERSION")
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 name)
    list(GET entry 1 macro)
    string(MAKE_C_IDENTIFIER "ATTACK_BOOST_STANDARD_LIBRARY_IS_${name}" variable)
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles("#include <cstddef>
#ifndef ${macro}
#error not ${name}
#endif
int main() { return 0; }" ${variable})
    if(${variable})
      set(${out} "${name}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "unknown" PARENT_SCOPE)
endfunction()
