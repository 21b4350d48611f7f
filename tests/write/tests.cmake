# The scratchpad: the range folds behind typed text and marks, the writing marks, the practice
# editor and the Write page over a real app model offscreen (with a loopback model stand-in),
# every view loaded without a warning and qmllint-clean, and the page's pictures against the
# reviewed references.
set(_write_dir ${CMAKE_CURRENT_SOURCE_DIR}/write)
file(GLOB _write_sources CONFIGURE_DEPENDS ${_write_dir}/*Test.cpp)
moxel_test_area(write SOURCES ${_write_sources} LIBS AmberMoxelApp)
target_compile_definitions(test_write PRIVATE MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint"
  MOXEL_WRITE_REFERENCES="${_write_dir}/reference")
