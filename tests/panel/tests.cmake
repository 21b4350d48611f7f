# The status panel's template finder: pure computation over template packs.
file(GLOB _panel_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/panel/*.cpp)
moxel_test_area(panel SOURCES ${_panel_sources} LABELS shell)
