# The template library: what its pages show as values, and the library place of the Templates tab
# in the real main window over a real app model reading a signed shelf from the library stand-in,
# offscreen on Qt Quick's software renderer (no warning, qmllint clean).
find_package(Qt6 REQUIRED COMPONENTS Core Gui Qml Quick Test)
set(_templatelibrary_dir ${CMAKE_CURRENT_SOURCE_DIR}/templatelibrary)
file(GLOB _templatelibrary_unit CONFIGURE_DEPENDS ${_templatelibrary_dir}/*Test.cpp)
moxel_test_area(templatelibrary SOURCES ${_templatelibrary_unit} LIBS AmberMoxelApp Qt6::Gui Qt6::Quick Qt6::Test)
target_compile_definitions(test_templatelibrary PRIVATE MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint"
  MOXEL_TEMPLATELIBRARY_REFERENCES="${_templatelibrary_dir}/reference")
