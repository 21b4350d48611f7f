# The mascot: its looks, picture sizes and geometry, its views in every mood and place (light and
# dark, against reviewed references), and its reaction frames against npm's bezier-easing.
file(GLOB _mascot_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/mascot/*Test.cpp)
moxel_test_area(mascot SOURCES ${_mascot_sources} LIBS AmberMoxelApp)
target_compile_definitions(test_mascot INTERFACE MOXEL_MASCOT_REFERENCES="${CMAKE_CURRENT_SOURCE_DIR}/mascot/reference")

add_executable(moxel_reaction_frames ${CMAKE_CURRENT_SOURCE_DIR}/mascot/easing/Frames.cpp)
target_link_libraries(moxel_reaction_frames PRIVATE AmberMoxelApp)
add_test(NAME MascotReactions.FramesAgreeWithBezierEasing
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/mascot/easing/check.sh $<TARGET_FILE:moxel_reaction_frames>
                 ${CMAKE_CURRENT_BINARY_DIR}/reaction-easing)
set_tests_properties(MascotReactions.FramesAgreeWithBezierEasing PROPERTIES LABELS mascot SKIP_RETURN_CODE 77 TIMEOUT 600)
