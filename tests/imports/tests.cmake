# Other snippet programs' exports read into templates with a report, the text replacements
# export, and the converters' oracles (plistlib, PyYAML, Python's csv, glibc's strftime, and
# npm's moment for Text Blaze's date formats).
moxel_test_area(imports LABELS templateimport)

# Text Blaze's date formats written by the program and by npm's moment.
add_executable(moxel_moment_looks ${CMAKE_CURRENT_SOURCE_DIR}/imports/dates/MomentLooks.cpp)
target_link_libraries(moxel_moment_looks PRIVATE AmberMoxelCore)
add_test(NAME TextBlazeDates.FormatsWriteAsMomentDoes
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/imports/dates/check.sh $<TARGET_FILE:moxel_moment_looks>
                 ${CMAKE_CURRENT_BINARY_DIR}/moment-looks)
set_tests_properties(TextBlazeDates.FormatsWriteAsMomentDoes PROPERTIES LABELS "imports/templateimport"
                     SKIP_RETURN_CODE 77 TIMEOUT 600)
