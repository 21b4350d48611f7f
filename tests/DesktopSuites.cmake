# Registers desktop test suites: one CTest entry per suite, each run in a desktop session of its
# own through the accessibility tests' wrapper (Xvfb, D-Bus session, accessibility bus).
include_guard(GLOBAL)

# moxel_desktop_suites(<executable> <labels> [ENVIRONMENT "<var=value>;..."] <sources...>)
# Suites are read from the `TEST(Suite,` / `TEST_F(Suite,` lines of the sources; tests are named
# <executable without "test_">.<Suite> (test_overlay_desktop -> overlay_desktop.<Suite>).
function(moxel_desktop_suites executable labels)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "ENVIRONMENT" "")
  string(REGEX REPLACE "^test_" "" _prefix ${executable})
  set(_suites "")
  foreach(_src ${arg_UNPARSED_ARGUMENTS})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_src})
    file(STRINGS ${_src} _lines REGEX "^TEST(_F)?\\(")
    foreach(_line ${_lines})
      if(_line MATCHES "^TEST(_F)?\\(([A-Za-z0-9_]+),")
        list(APPEND _suites ${CMAKE_MATCH_2})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _suites)
  foreach(_suite ${_suites})
    add_test(NAME ${_prefix}.${_suite}
      COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/accessibility/run-desktop.sh $<TARGET_FILE:${executable}>
              --gtest_filter=${_suite}.*)
    set_tests_properties(${_prefix}.${_suite} PROPERTIES LABELS "${labels}" TIMEOUT 180)
    if(arg_ENVIRONMENT)
      set_tests_properties(${_prefix}.${_suite} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
    endif()
  endforeach()
endfunction()
