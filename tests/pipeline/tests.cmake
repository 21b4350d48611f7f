# Suggestion pipeline tests: fakes for every service, manual clocks, Qt Gui offscreen for fonts.
file(GLOB pipeline_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pipeline/*.cpp)
moxel_test_area(pipeline SOURCES ${pipeline_sources} LIBS AmberMoxelApp)
