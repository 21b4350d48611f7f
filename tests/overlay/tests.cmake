# Overlay tests: the unit tests run Qt without a display (offscreen, software Quick); the
# desktop tests show suggestions over our Qt host program under Xvfb.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)

set(_overlay_dir ${CMAKE_CURRENT_SOURCE_DIR}/overlay)

file(GLOB _overlay_unit CONFIGURE_DEPENDS ${_overlay_dir}/*Test.cpp)
moxel_test_area(overlay SOURCES ${_overlay_unit} LIBS AmberMoxelApp Qt6::Gui Qt6::Quick)

find_package(X11)
if(TARGET moxel_qt_host AND X11_FOUND)
  file(GLOB _overlay_desktop CONFIGURE_DEPENDS ${_overlay_dir}/desktop/*.cpp)
  add_executable(test_overlay_desktop ${_overlay_desktop})
  target_include_directories(test_overlay_desktop PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/accessibility/desktop)
  target_link_libraries(test_overlay_desktop PRIVATE MoxelHostProcess AmberMoxelApp MoxelTestSupport GTest::gtest_main
    Qt6::Gui Qt6::Quick ${X11_LIBRARIES} ${X11_Xext_LIB})
  target_compile_definitions(test_overlay_desktop PRIVATE MOXEL_QT_HOST="$<TARGET_FILE:moxel_qt_host>")
  add_dependencies(test_overlay_desktop moxel_qt_host)

  # One desktop session per suite, each through the accessibility area's wrapper.
  moxel_desktop_suites(test_overlay_desktop "overlay;desktop" ${_overlay_desktop})
endif()

# Every card at the caret, drawn on the screen of a desktop with a window manager and no
# compositor, and looked at.
if(X11_FOUND)
  set(_overlay_cards ${_overlay_dir}/cards/CaretCardsDesktopTest.cpp)
  add_executable(test_overlay_cards ${_overlay_cards})
  target_link_libraries(test_overlay_cards PRIVATE AmberMoxelApp MoxelTestSupport GTest::gtest_main Qt6::Gui Qt6::Quick)
  moxel_desktop_suites(test_overlay_cards "overlay;desktop" ENVIRONMENT "MOXEL_DESKTOP_WM=openbox" ${_overlay_cards})
endif()

# The flicker cases: the real program beside GTK 3 editors on the reach suite's desk, whose
# library the reach area makes (after this one): registered once every area is in.
function(moxel_overlay_flicker)
  if(NOT TARGET MoxelReachDesk)
    return()
  endif()
  set(_source ${CMAKE_CURRENT_SOURCE_DIR}/overlay/flicker/OverlayFlickerTest.cpp)
  add_executable(test_overlay_flicker ${_source})
  find_package(X11)
  target_link_libraries(test_overlay_flicker PRIVATE MoxelReachDesk GTest::gtest_main ${X11_LIBRARIES} ${X11_Xext_LIB})
  # As the other test programs (tests/CMakeLists.txt), which it comes after.
  target_compile_options(test_overlay_flicker PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O0>)
  moxel_desktop_suites(test_overlay_flicker "overlay;desktop" ENVIRONMENT "MOXEL_DESKTOP_WM=openbox" ${_source})
  foreach(_suite OverlayFlickerCodeEditor OverlayFlickerPlainEditor OverlayFlickerScintillaEditor)
    set_tests_properties(overlay_flicker.${_suite} PROPERTIES TIMEOUT 600)
  endforeach()
endfunction()
cmake_language(DEFER CALL moxel_overlay_flicker)
