# The design and paper kits: their rules and measurements, every component loaded offscreen on
# Qt Quick's software renderer (no warning, qmllint clean, laid out to its numbers), the gallery
# photographed per appearance against reviewed references, and on a desktop of its own the
# components' accessibility over AT-SPI and the desktop appearance adapter over D-Bus.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Qml Quick Svg Test)

set(_kit_dir ${CMAKE_CURRENT_SOURCE_DIR}/kit)
file(GLOB _kit_unit CONFIGURE_DEPENDS ${_kit_dir}/*Test.cpp)
moxel_test_area(kit SOURCES ${_kit_unit} LIBS AmberMoxelApp Qt6::Gui Qt6::Quick Qt6::Svg Qt6::Test)
target_compile_definitions(test_kit INTERFACE MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint"
  MOXEL_KIT_REFERENCES="${_kit_dir}/reference")

file(GLOB _kit_desktop CONFIGURE_DEPENDS ${_kit_dir}/desktop/*.cpp)
pkg_check_modules(KIT_GIO REQUIRED IMPORTED_TARGET gio-2.0)
add_executable(test_kit_desktop ${_kit_desktop})
target_link_libraries(test_kit_desktop PRIVATE AmberMoxelApp MoxelTestSupport GTest::gtest_main Qt6::Gui Qt6::Quick
  PkgConfig::KIT_GIO)
target_compile_definitions(test_kit_desktop PRIVATE MOXEL_KIT_ATSPI_SCRIPT="${_kit_dir}/desktop/atspi_tree.py")
moxel_desktop_suites(test_kit_desktop "kit;desktop" ${_kit_desktop})
