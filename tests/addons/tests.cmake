# The Add-ons tab: its cards and texts, the equal-column grid, the navigation state of the add-on
# pages, and the tab's frame in the main window over a real app model offscreen.
set(_addons_dir ${CMAKE_CURRENT_SOURCE_DIR}/addons)
file(GLOB _addons_sources CONFIGURE_DEPENDS ${_addons_dir}/*Test.cpp)
moxel_test_area(addons SOURCES ${_addons_sources} LIBS AmberMoxelApp)
target_compile_definitions(test_addons PRIVATE MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint"
  MOXEL_ADDONS_REFERENCES="${_addons_dir}/reference")
