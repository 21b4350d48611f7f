# The emoji table is written at build time from two data files kept in the tree (data/README.md says
# where they come from): Unicode's emoji test data, 15.0, and the gemoji list of short codes and tags.
# The build reads nothing from the machine or the network for it. MOXEL_EMOJI_TEST names another
# emoji-test.txt; emoji that the gemoji list lacks then get their names as aliases.
set(_emoji_data ${CMAKE_CURRENT_LIST_DIR}/data)
# Earlier builds took Debian's copy by default; a build folder that still holds that default moves
# to the copy in the tree (pass the path again with -D after this configure to keep Debian's).
if(MOXEL_EMOJI_TEST STREQUAL "/usr/share/unicode/emoji/emoji-test.txt" AND NOT MOXEL_EMOJI_TEST_MOVED)
  message(STATUS "The emoji table now reads the emoji test data kept in the tree, not ${MOXEL_EMOJI_TEST}")
  unset(MOXEL_EMOJI_TEST CACHE)
endif()
set(MOXEL_EMOJI_TEST_MOVED ON CACHE INTERNAL "")
set(MOXEL_EMOJI_TEST "${_emoji_data}/emoji-test.txt" CACHE FILEPATH "Unicode's emoji-test.txt")
set(_emoji_gemoji ${_emoji_data}/gemoji.json)
if(NOT EXISTS "${MOXEL_EMOJI_TEST}")
  message(FATAL_ERROR "The emoji table is made from ${MOXEL_EMOJI_TEST}, which is missing: set MOXEL_EMOJI_TEST to "
    "an emoji-test.txt or leave it unset for the one in the tree.")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_emoji_table ${CMAKE_CURRENT_BINARY_DIR}/Emoji/EmojiTable.cpp)
add_custom_command(OUTPUT ${_emoji_table}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/Emoji
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/make-emoji-table.py ${MOXEL_EMOJI_TEST} ${_emoji_gemoji}
    ${_emoji_table}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make-emoji-table.py ${MOXEL_EMOJI_TEST} ${_emoji_gemoji}
  COMMENT "Writing the emoji table"
  VERBATIM)
target_sources(AmberMoxelCore PRIVATE ${_emoji_table})
set_source_files_properties(${_emoji_table} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
