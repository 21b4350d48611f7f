# Permission tests: the unit tests run the permission logic with fakes and a manual clock and
# load every permission view offscreen; the desktop tests check the real accessibility bus,
# XTEST and captures in a session of their own under Xvfb.
set(_permissions_dir ${CMAKE_CURRENT_SOURCE_DIR}/permissions)


file(GLOB _permissions_unit CONFIGURE_DEPENDS ${_permissions_dir}/*Test.cpp)
moxel_test_area(permissions SOURCES ${_permissions_unit} LIBS AmberMoxelApp Qt6::Gui Qt6::Qml Qt6::Quick)

file(GLOB _permissions_desktop CONFIGURE_DEPENDS ${_permissions_dir}/desktop/*.cpp)
if(_permissions_desktop)
  add_executable(test_permissions_desktop ${_permissions_desktop})
  target_link_libraries(test_permissions_desktop PRIVATE AmberMoxelApp MoxelTestSupport GTest::gtest_main)

  # One desktop session per suite, each through the accessibility tests' wrapper.
  set(_suites "")
  foreach(_src ${_permissions_desktop})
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
    add_test(NAME permissions_desktop.${_suite}
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/accessibility/run-desktop.sh $<TARGET_FILE:test_permissions_desktop>
              --gtest_filter=${_suite}.*)
    set_tests_properties(permissions_desktop.${_suite} PROPERTIES
      LABELS "permissions;keyboard;desktop" TIMEOUT 180)
  endforeach()
endif()
