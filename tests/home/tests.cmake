# The Home tab: the finder's index, ranking, completion, results and targets over a real app
# model.
set(_home_dir ${CMAKE_CURRENT_SOURCE_DIR}/home)
file(GLOB _home_sources CONFIGURE_DEPENDS ${_home_dir}/*Test.cpp)
moxel_test_area(home SOURCES ${_home_sources} LIBS AmberMoxelApp)
