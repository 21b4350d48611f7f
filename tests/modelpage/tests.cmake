# The Model page over a real app model offscreen: the built-in rows and the wizard's download
# card following a real download from the loopback model hub stand-in (the meter moving, then
# the model ready), a hub that can't be reached, and the Ollama and cloud sections.
file(GLOB _modelpage_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/modelpage/*Test.cpp)
moxel_test_area(modelpage SOURCES ${_modelpage_sources} LIBS AmberMoxelApp)
