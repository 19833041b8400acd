# Read by CTest after the discovered tests when the build is under the sanitizers
# (scripts/sanitize.sh). These tests re-run themselves with /proc covered by an empty tmpfs,
# where LeakSanitizer cannot list the threads it must stop and aborts the run; they keep the
# address and undefined-behaviour checks but not the leak check. A name that matches no test
# fails the run (test_names.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/test_names.cmake)
set(leak_check_off
  TreeDeleterTest.StopsAtABindMountEvenWithoutAMountTable
  WorktreeRemovalTest.NeverEmptiesABindMountWithoutAMountTable)
quillmere_test_properties(${leak_check_off} PROPERTIES ENVIRONMENT_MODIFICATION
                          "ASAN_OPTIONS=string_append::detect_leaks=0")
