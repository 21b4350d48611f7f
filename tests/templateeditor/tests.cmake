# The template editor: the field picker, the badged text and its round trip over real texts,
# the editor's coordinator and undo steps, the draft and its saving against a real store (core);
# the editor page in the real main window offscreen (no warning, qmllint clean, pictures).
find_package(Qt6 REQUIRED COMPONENTS Core Gui Qml Quick Test)
set(_templateeditor_dir ${CMAKE_CURRENT_SOURCE_DIR}/templateeditor)
file(GLOB _templateeditor_unit CONFIGURE_DEPENDS ${_templateeditor_dir}/*Test.cpp)
moxel_test_area(templateeditor SOURCES ${_templateeditor_unit} LIBS AmberMoxelApp Qt6::Gui Qt6::Quick Qt6::Test)
target_compile_definitions(test_templateeditor PRIVATE MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint"
  MOXEL_TEMPLATEEDITOR_REFERENCES="${_templateeditor_dir}/reference")
