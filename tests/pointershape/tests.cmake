# Extension pointer shapes on a real X server: an Xvfb of the test's own, started with its
# framebuffer in a file (-fbdir) and the server's own pointer drawn into it (-retro), so that the
# test sees what the screen shows, the pointer included.
find_package(X11)
if(X11_FOUND AND X11_XTest_FOUND)
  set(_pointer_sources ${CMAKE_CURRENT_SOURCE_DIR}/pointershape/PointerShapeDesktopTest.cpp)
  add_executable(test_pointershape_desktop ${_pointer_sources})
  target_link_libraries(test_pointershape_desktop PRIVATE AmberMoxelApp MoxelTestSupport GTest::gtest_main Qt6::Gui
    ${X11_LIBRARIES} ${X11_XTest_LIB})
  moxel_desktop_suites(test_pointershape_desktop "notices;desktop" ${_pointer_sources})
endif()
