# Template expansion on the typing road, through the real app model with stand-ins for the
# desktop (tests/appmodel/AppModelRoad.h).
file(GLOB _expansion_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/expansion/*Test.cpp)
moxel_test_area(expansion SOURCES ${_expansion_sources} LIBS AmberMoxelApp)
