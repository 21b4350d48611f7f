# The Templates window and the seams pages share: the file chooser over Qt Quick Dialogs and the
# live label's announcements; the Templates tab's models over a real app model and template
# store, and its views offscreen on Qt Quick's software renderer (no warning, qmllint clean).
find_package(Qt6 REQUIRED COMPONENTS Core Gui Qml Quick Test)
set(_templateswindow_dir ${CMAKE_CURRENT_SOURCE_DIR}/templateswindow)
file(GLOB _templateswindow_unit CONFIGURE_DEPENDS ${_templateswindow_dir}/*Test.cpp)
moxel_test_area(templateswindow SOURCES ${_templateswindow_unit} LIBS AmberMoxelApp Qt6::Gui Qt6::Quick Qt6::Test)
target_compile_definitions(test_templateswindow PRIVATE MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint"
  MOXEL_TEMPLATESWINDOW_REFERENCES="${_templateswindow_dir}/reference")
