# Suggestion pipeline tests: fakes for every service, manual clocks, Qt Gui offscreen for fonts.
moxel_test_area(pipeline SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pipeline/SuggestionPipelineTest.cpp
                ${CMAKE_CURRENT_SOURCE_DIR}/pipeline/PipelineFixture.cpp LIBS AmberMoxelApp)
