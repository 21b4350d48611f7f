# The Phrasebooks page and a phrasebook's page over a real app model offscreen: the shelf's
# sections, counts and quiet lines, the use switch, adding from a file, the phrasebooks in use
# in every prompt, and the words of the pages.
set(_phrasebooks_dir ${CMAKE_CURRENT_SOURCE_DIR}/phrasebooks)
file(GLOB _phrasebooks_sources CONFIGURE_DEPENDS ${_phrasebooks_dir}/*Test.cpp)
moxel_test_area(phrasebooks SOURCES ${_phrasebooks_sources} LIBS AmberMoxelApp)
target_compile_definitions(test_phrasebooks INTERFACE MOXEL_PHRASEBOOKS_REFERENCES="${_phrasebooks_dir}/reference")

# On a desktop of its own with a window manager: a phrasebook's line command typed into the GTK
# host's field by the program itself, its card at the caret found among the program's windows.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)
find_package(X11)
if(TARGET ambermoxel AND TARGET moxel_gtk_host AND X11_FOUND)
  file(GLOB _phrasebooks_desktop CONFIGURE_DEPENDS ${_phrasebooks_dir}/desktop/*Test.cpp)
  add_executable(test_phrasebooks_desktop ${_phrasebooks_desktop})
  target_link_libraries(test_phrasebooks_desktop PRIVATE MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_phrasebooks_desktop PRIVATE MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_GTK_HOST="$<TARGET_FILE:moxel_gtk_host>")
  add_dependencies(test_phrasebooks_desktop ambermoxel moxel_gtk_host)
  moxel_desktop_suites(test_phrasebooks_desktop "phrasebooks;desktop" ENVIRONMENT "MOXEL_DESKTOP_WM=openbox"
    ${_phrasebooks_desktop})
endif()
