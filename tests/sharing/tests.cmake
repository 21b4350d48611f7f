# Sharing the own templates and bringing others in: the import from the Templates tab with its
# report; the export for phones (the export's sentences, the popover's model
# over a real app model and store, the file written through the chooser and read back by
# Python's plistlib, the popover's view offscreen); the share popover of one template (its words,
# the copied text, sending through the team service client to an HTTPS stand-in, the synced
# folder asked for through the chooser, its view); the chooser's folder dialog.
set(_sharing_dir ${CMAKE_CURRENT_SOURCE_DIR}/sharing)
file(GLOB _sharing_unit CONFIGURE_DEPENDS ${_sharing_dir}/*Test.cpp)
# The phone export's "Show in Folder" reaches a file manager stand-in on a session bus of the
# test's own (the notices' private bus).
find_package(Qt6 REQUIRED COMPONENTS DBus)
moxel_test_area(sharing SOURCES ${_sharing_unit} LIBS MoxelNotificationStandIn AmberMoxelApp Qt6::DBus
  LABELS templateshare templateimport)
target_compile_definitions(test_sharing INTERFACE MOXEL_SHARING_REFERENCES="${_sharing_dir}/reference")

# On a desktop of its own: the share popover's copy read back from the X clipboard with xclip.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)
file(GLOB _sharing_desktop CONFIGURE_DEPENDS ${_sharing_dir}/desktop/*Test.cpp)
if(_sharing_desktop)
  add_executable(test_sharing_desktop ${_sharing_desktop})
  target_link_libraries(test_sharing_desktop PRIVATE MoxelTestSupport AmberMoxelApp GTest::gtest_main)
  moxel_desktop_suites(test_sharing_desktop "sharing;templateshare;desktop" ${_sharing_desktop})
endif()

# On a desktop of its own: the real program's Templates tab bringing in three exports through the
# file dialog, the report read over the accessibility bus, the templates then typed into the Qt
# host (the model host with the expansion suite's stand-in model server).
find_package(X11)
file(GLOB _sharing_import_desktop CONFIGURE_DEPENDS ${_sharing_dir}/import/*Test.cpp)
if(_sharing_import_desktop AND TARGET ambermoxel AND TARGET moxel_qt_host AND TARGET moxel-expansion-llama-server
   AND X11_FOUND)
  add_executable(test_sharing_import_desktop ${_sharing_import_desktop})
  target_link_libraries(test_sharing_import_desktop PRIVATE MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_sharing_import_desktop PRIVATE MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_QT_HOST="$<TARGET_FILE:moxel_qt_host>" MOXEL_MODEL_HOST="$<TARGET_FILE:moxel-model-host>"
    MOXEL_STANDIN_SERVER="$<TARGET_FILE:moxel-expansion-llama-server>"
    MOXEL_ATSPI_TREE="${_sharing_dir}/import/atspi_tree.py")
  add_dependencies(test_sharing_import_desktop ambermoxel moxel_qt_host moxel-model-host moxel-expansion-llama-server)
  moxel_desktop_suites(test_sharing_import_desktop "sharing;templateimport;desktop" ${_sharing_import_desktop})
endif()
if(TARGET test_sharing_import_desktop)
  set_tests_properties(sharing_import_desktop.ImportDesktop PROPERTIES TIMEOUT 420)
endif()
