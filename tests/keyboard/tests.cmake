# Keyboard tests: the unit tests run the tap's decisions, the hold watcher and the recorded keys
# against fakes and a manual clock; the desktop tests type into our Qt host under Xvfb.
set(_kb_dir ${CMAKE_CURRENT_SOURCE_DIR}/keyboard)

file(GLOB _kb_unit CONFIGURE_DEPENDS ${_kb_dir}/*Test.cpp)
moxel_test_area(keyboard SOURCES ${_kb_unit} LIBS AmberMoxelApp)

find_package(X11 COMPONENTS Xtst)
if(TARGET moxel_qt_host AND TARGET X11::Xtst)
  file(GLOB _kb_desktop CONFIGURE_DEPENDS ${_kb_dir}/desktop/*.cpp)
  add_executable(test_keyboard_desktop ${_kb_desktop}
    ${CMAKE_CURRENT_SOURCE_DIR}/accessibility/desktop/HostProcess.cpp)
  target_include_directories(test_keyboard_desktop PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/accessibility/desktop)
  target_link_libraries(test_keyboard_desktop PRIVATE AmberMoxelApp MoxelTestSupport GTest::gtest_main X11::X11 X11::Xtst)
  target_compile_definitions(test_keyboard_desktop PRIVATE MOXEL_QT_HOST="$<TARGET_FILE:moxel_qt_host>")
  add_dependencies(test_keyboard_desktop moxel_qt_host)

  # One desktop session per suite, each through the accessibility area's wrapper.
  set(_kb_suites "")
  foreach(_src ${_kb_desktop})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_src})
    file(STRINGS ${_src} _lines REGEX "^TEST(_F)?\\(")
    foreach(_line ${_lines})
      if(_line MATCHES "^TEST(_F)?\\(([A-Za-z0-9_]+),")
        list(APPEND _kb_suites ${CMAKE_MATCH_2})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _kb_suites)
  foreach(_suite ${_kb_suites})
    add_test(NAME keyboard_desktop.${_suite}
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/accessibility/run-desktop.sh $<TARGET_FILE:test_keyboard_desktop> --gtest_filter=${_suite}.*)
    set_tests_properties(keyboard_desktop.${_suite} PROPERTIES
      LABELS "keyboard;desktop" TIMEOUT 180 ENVIRONMENT MOXEL_UNDER_TESTS=1)
  endforeach()
endif()
