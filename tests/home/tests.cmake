# The Home tab: the finder's index, ranking, completion, results and targets, and the finder
# field driven by keys in the main window over a real app model offscreen.
set(_home_dir ${CMAKE_CURRENT_SOURCE_DIR}/home)
file(GLOB _home_sources CONFIGURE_DEPENDS ${_home_dir}/*Test.cpp)
moxel_test_area(home SOURCES ${_home_sources} LIBS AmberMoxelApp)
target_compile_definitions(test_home PRIVATE MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint"
  MOXEL_HOME_REFERENCES="${_home_dir}/reference")
