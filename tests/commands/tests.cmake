# Line and slash commands on the road: what a slash word or emoji query typed before the caret
# holds (its caret menu, the command it would run) on the pipeline's fakes; an add-on file read
# within its size limit; the weekly library check.
file(GLOB _commands_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/commands/*.cpp)
moxel_test_area(commands SOURCES ${_commands_sources} LIBS MoxelPipelineFixture AmberMoxelApp)
target_include_directories(test_commands INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/pipeline)
