# The Phrasebooks page and a phrasebook's page over a real app model offscreen: the shelf's
# sections, counts and quiet lines, the use switch, adding from a file, the phrasebooks in use
# in every prompt, and the words of the pages.
set(_phrasebooks_dir ${CMAKE_CURRENT_SOURCE_DIR}/phrasebooks)
file(GLOB _phrasebooks_sources CONFIGURE_DEPENDS ${_phrasebooks_dir}/*Test.cpp)
moxel_test_area(phrasebooks SOURCES ${_phrasebooks_sources} LIBS AmberMoxelApp)
target_compile_definitions(test_phrasebooks PRIVATE MOXEL_PHRASEBOOKS_REFERENCES="${_phrasebooks_dir}/reference")
