# Selection actions: the action menu's rules, the selection menu controller with its panel, the
# run of an action and the write in place of the selection.
file(GLOB _selection_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/selection/*.cpp)
moxel_test_area(selection SOURCES ${_selection_sources} LIBS AmberMoxelApp)
