# The Settings tab: the page's numbers (progressive build, going to a section, the section in
# view), its search, the cards' wording and rules, and the tab over a real app model and main
# window offscreen (every view loaded without a warning, qmllint-clean, the cards' pictures
# against reviewed references).
set(_settingstab_dir ${CMAKE_CURRENT_SOURCE_DIR}/settingstab)
file(GLOB _settingstab_unit CONFIGURE_DEPENDS ${_settingstab_dir}/*Test.cpp)
moxel_test_area(settingstab SOURCES ${_settingstab_unit} LIBS AmberMoxelApp LABELS settings)
target_compile_definitions(test_settingstab PRIVATE MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint"
  MOXEL_SETTINGSTAB_REFERENCES="${_settingstab_dir}/reference")
