# The program's icon (the picks, the tile colours, the recolouring checked against ImageMagick,
# the choice over the settings and the icon set on the running program), the mascot and the
# About pages, offscreen.
file(GLOB _about_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/about/*Test.cpp)
moxel_test_area(about SOURCES ${_about_sources} LIBS AmberMoxelApp)
target_compile_definitions(test_about PRIVATE MOXEL_ABOUT_REFERENCES="${CMAKE_CURRENT_SOURCE_DIR}/about/reference")
