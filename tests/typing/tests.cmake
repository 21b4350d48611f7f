# Typing tests: the typo-fix memory, the field tracker, the suggestion records, and the
# spinner and tip views, run with Qt offscreen on the software Quick backend and a manual clock.
set(_typing_dir ${CMAKE_CURRENT_SOURCE_DIR}/typing)


file(GLOB _typing_sources CONFIGURE_DEPENDS ${_typing_dir}/*.cpp)
moxel_test_area(typing SOURCES ${_typing_sources} LIBS AmberMoxelApp Qt6::Gui Qt6::Qml Qt6::Quick LABELS keyboard)
