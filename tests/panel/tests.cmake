# The status panel: the template finder (pure computation over template packs), where its notice
# hangs, and its head's status line drawn offscreen at the panel's width.
file(GLOB _panel_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/panel/*.cpp)
moxel_test_area(panel SOURCES ${_panel_sources} LIBS AmberMoxelApp LABELS shell)
