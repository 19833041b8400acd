# quillmere_warnings(TARGET...): the warnings our own code is built with. Only our targets get
# them; libraries we did not write (GoogleTest, GLib's headers as system headers) are left alone.
# With CMAKE_COMPILE_WARNING_AS_ERROR (scripts/build.sh turns it on) each one stops the build.
set(QUILLMERE_WARNINGS
    -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wpedantic -Wold-style-cast
    -Wnon-virtual-dtor)
function(quillmere_warnings)
  foreach(target IN LISTS ARGN)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    # C++ only: the generated resource file in the desktop library is C.
    target_compile_options(${target} PRIVATE
                           "$<$<COMPILE_LANGUAGE:CXX>:${QUILLMERE_WARNINGS}>")
  endforeach()
endfunction()
