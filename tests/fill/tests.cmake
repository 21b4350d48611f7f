# Blank filling: the fill state, prompts and replies, grounding, the card's sentence, the company
# token (with the openssl command line), and the card's controller with stand-ins for the model
# and the card (the application library for the controller).
file(GLOB _fill_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fill/*Test.cpp)
moxel_test_area(fill SOURCES ${_fill_sources} LIBS AmberMoxelApp)
target_compile_definitions(test_fill PRIVATE MOXEL_FILL_REFERENCES="${CMAKE_CURRENT_SOURCE_DIR}/fill/reference")
