# Caret menus: the slash and emoji menus' rules, the emoji table against Unicode's emoji test data,
# and the caret menu controller with its panel on the application library.
file(GLOB _menus_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/menus/*.cpp)
moxel_test_area(menus SOURCES ${_menus_sources} LIBS AmberMoxelApp)
target_compile_definitions(test_menus PRIVATE MOXEL_EMOJI_TEST="${MOXEL_EMOJI_TEST}")
