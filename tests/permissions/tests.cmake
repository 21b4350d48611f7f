# Permission tests: the unit tests run the permission logic with fakes and a manual clock and
# load every permission view offscreen; the desktop tests check the real accessibility bus,
# XTEST and captures in a session of their own under Xvfb.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)

set(_permissions_dir ${CMAKE_CURRENT_SOURCE_DIR}/permissions)

file(GLOB _permissions_unit CONFIGURE_DEPENDS ${_permissions_dir}/*Test.cpp)
moxel_test_area(permissions SOURCES ${_permissions_unit} LIBS AmberMoxelApp Qt6::Gui Qt6::Qml Qt6::Quick)

file(GLOB _permissions_desktop CONFIGURE_DEPENDS ${_permissions_dir}/desktop/*.cpp)
if(_permissions_desktop)
  add_executable(test_permissions_desktop ${_permissions_desktop})
  target_link_libraries(test_permissions_desktop PRIVATE AmberMoxelApp MoxelTestSupport GTest::gtest_main)

  # One desktop session per suite, each through the accessibility tests' wrapper.
  moxel_desktop_suites(test_permissions_desktop "permissions;keyboard;desktop" ${_permissions_desktop})
endif()
