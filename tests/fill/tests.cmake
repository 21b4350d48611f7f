# Blank filling: the fill state, prompts and replies, grounding, the card's sentence, the company
# token (with the openssl command line), and the card's controller with stand-ins for the model
# and the card (the application library for the controller); the Your details page over a real
# app model, offscreen.
file(GLOB _fill_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fill/*Test.cpp)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Qml Quick Test)
moxel_test_area(fill SOURCES ${_fill_sources} LIBS AmberMoxelApp Qt6::Gui Qt6::Quick Qt6::Test)
target_compile_definitions(test_fill INTERFACE MOXEL_FILL_REFERENCES="${CMAKE_CURRENT_SOURCE_DIR}/fill/reference")
