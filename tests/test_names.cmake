# Read by CTest through test_costs.cmake and sanitize_overrides.cmake: sets test properties by
# name, but only on tests that exist. CTest drops a property set on an unknown name without a
# word, so a renamed test would lose its order or its options silently; here each unknown name
# becomes a failing test that says which name it was.

# The names of the tests that GoogleTest discovery listed in this build folder (CTest reads this
# in the folder of the CTestTestfile.cmake that includes it). Empty before the first build.
function(quillmere_discovered_test_names out)
  file(GLOB lists "*_tests.cmake")
  set(names "")
  foreach(list_file IN LISTS lists)
    file(STRINGS "${list_file}" lines REGEX "^add_test\\(")
    foreach(line IN LISTS lines)
      if(line MATCHES "^add_test\\( *\\[(=*)\\[([^]]*)\\]")
        list(APPEND names "${CMAKE_MATCH_2}")
      endif()
    endforeach()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# quillmere_test_properties(NAME... PROPERTIES KEY VALUE...): set_tests_properties on the named
# tests; a name no discovered test has adds the failing test "unknown_test_name:NAME" instead.
function(quillmere_test_properties)
  list(FIND ARGN PROPERTIES at)
  if(at LESS 1)
    message(FATAL_ERROR "quillmere_test_properties: test names, then PROPERTIES")
  endif()
  list(SUBLIST ARGN 0 ${at} names)
  math(EXPR first "${at} + 1")
  list(SUBLIST ARGN ${first} -1 properties)
  get_property(known GLOBAL PROPERTY quillmere_discovered_tests)
  get_property(listed GLOBAL PROPERTY quillmere_discovered_tests SET)
  if(NOT listed)
    quillmere_discovered_test_names(known)
    set_property(GLOBAL PROPERTY quillmere_discovered_tests "${known}")
  endif()
  get_property(reported GLOBAL PROPERTY quillmere_unknown_test_names)
  foreach(name IN LISTS names)
    list(FIND known "${name}" found)
    if(found GREATER -1)
      set_tests_properties("${name}" PROPERTIES ${properties})
      continue()
    endif()
    list(FIND reported "${name}" seen)
    if(seen EQUAL -1)
      list(APPEND reported "${name}")
      add_test("unknown_test_name:${name}" sh -c
               "echo 'no discovered test is named ${name} (renamed? or its test program is not built): update ${CMAKE_CURRENT_LIST_FILE}' >&2; exit 1")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY quillmere_unknown_test_names "${reported}")
endfunction()
