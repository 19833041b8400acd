# How the test sources are compiled: their templates (GoogleTest, JSON) are most of the build's
# compile time, and the code under test keeps the build's own flags.
# - The release build (RelWithDebInfo, scripts/build.sh): -O1 with line tables only instead of
#   -O2 -g, about half the compile time; a failure still names file and line.
# - The sanitizer build (scripts/sanitize.sh): -Og instead of -O1, about 40 % less compile time,
#   with every check and the line tables kept.
# Other builds (Debug) are left as they are.
add_compile_options("$<$<AND:$<CONFIG:RelWithDebInfo>,$<COMPILE_LANGUAGE:CXX>>:-O1;-g1>")
if(QUILLMERE_SANITIZE)
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Og>")
endif()
