# The scratchpad: the range folds behind typed text and marks, the writing marks, the practice
# editor over a real app model offscreen, and the Write page.
file(GLOB _write_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/write/*Test.cpp)
moxel_test_area(write SOURCES ${_write_sources} LIBS AmberMoxelApp)
