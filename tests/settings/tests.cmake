# Typed settings: each declared setting read, written and locked against a memory store.
file(GLOB _settings_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/settings/*Test.cpp)
moxel_test_area(settings SOURCES ${_settings_sources} LIBS AmberMoxelApp Qt6::Test LABELS appmodel)
