# Suggestion pipeline tests: fakes for every service, manual clocks, Qt Gui offscreen for fonts.
# The pipeline's fixture, which the command tests use too: compiled once.
add_library(MoxelPipelineFixture STATIC ${CMAKE_CURRENT_SOURCE_DIR}/pipeline/PipelineFixture.cpp)
target_include_directories(MoxelPipelineFixture PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/pipeline)
target_link_libraries(MoxelPipelineFixture PUBLIC MoxelTestSupport AmberMoxelApp)
file(GLOB pipeline_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pipeline/*.cpp)
list(REMOVE_ITEM pipeline_sources ${CMAKE_CURRENT_SOURCE_DIR}/pipeline/PipelineFixture.cpp)
moxel_test_area(pipeline SOURCES ${pipeline_sources} LIBS MoxelPipelineFixture AmberMoxelApp)
