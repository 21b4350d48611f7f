# Overlay tests: the unit tests run Qt without a display (offscreen, software Quick); the
# desktop tests show suggestions over our Qt host program under Xvfb.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)

set(_overlay_dir ${CMAKE_CURRENT_SOURCE_DIR}/overlay)

file(GLOB _overlay_unit CONFIGURE_DEPENDS ${_overlay_dir}/*Test.cpp)
moxel_test_area(overlay SOURCES ${_overlay_unit} LIBS AmberMoxelApp Qt6::Gui Qt6::Quick)

find_package(X11)
if(TARGET moxel_qt_host AND X11_FOUND)
  file(GLOB _overlay_desktop CONFIGURE_DEPENDS ${_overlay_dir}/desktop/*.cpp)
  add_executable(test_overlay_desktop ${_overlay_desktop}
    ${CMAKE_CURRENT_SOURCE_DIR}/accessibility/desktop/HostProcess.cpp)
  target_include_directories(test_overlay_desktop PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/accessibility/desktop)
  target_link_libraries(test_overlay_desktop PRIVATE AmberMoxelApp MoxelTestSupport GTest::gtest_main
    Qt6::Gui Qt6::Quick ${X11_LIBRARIES} ${X11_Xext_LIB})
  target_compile_definitions(test_overlay_desktop PRIVATE MOXEL_QT_HOST="$<TARGET_FILE:moxel_qt_host>")
  add_dependencies(test_overlay_desktop moxel_qt_host)

  # One desktop session per suite, each through the accessibility area's wrapper.
  moxel_desktop_suites(test_overlay_desktop "overlay;desktop" ${_overlay_desktop})
endif()
