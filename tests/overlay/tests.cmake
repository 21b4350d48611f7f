# Overlay tests: the unit tests run Qt without a display (offscreen, software Quick); the
# desktop tests show suggestions over our Qt host program under Xvfb.
set(_overlay_dir ${CMAKE_CURRENT_SOURCE_DIR}/overlay)

file(GLOB _overlay_unit CONFIGURE_DEPENDS ${_overlay_dir}/*Test.cpp)
moxel_test_area(overlay SOURCES ${_overlay_unit} LIBS AmberMoxelApp Qt6::Gui Qt6::Quick)

find_package(X11)
if(TARGET moxel_qt_host AND X11_FOUND)
  file(GLOB _overlay_desktop CONFIGURE_DEPENDS ${_overlay_dir}/desktop/*.cpp)
  add_executable(test_overlay_desktop ${_overlay_desktop})
  target_include_directories(test_overlay_desktop PRIVATE ${_overlay_dir}/desktop)
  target_link_libraries(test_overlay_desktop PRIVATE AmberMoxelApp MoxelTestSupport GTest::gtest_main
    Qt6::Gui Qt6::Quick ${X11_LIBRARIES})
  target_compile_definitions(test_overlay_desktop PRIVATE MOXEL_QT_HOST="$<TARGET_FILE:moxel_qt_host>")
  add_dependencies(test_overlay_desktop moxel_qt_host)

  set(_suites "")
  foreach(_src ${_overlay_desktop})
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
    add_test(NAME overlay_desktop.${_suite}
      COMMAND ${_overlay_dir}/desktop/run-desktop.sh $<TARGET_FILE:test_overlay_desktop> --gtest_filter=${_suite}.*)
    set_tests_properties(overlay_desktop.${_suite} PROPERTIES LABELS "overlay;desktop" TIMEOUT 180)
  endforeach()
endif()
