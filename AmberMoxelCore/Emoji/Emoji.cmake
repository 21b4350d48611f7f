# The emoji table is written at build time from Unicode's emoji test data (Debian's unicode-data).
set(MOXEL_EMOJI_TEST "/usr/share/unicode/emoji/emoji-test.txt" CACHE FILEPATH "Unicode's emoji-test.txt")
if(NOT EXISTS "${MOXEL_EMOJI_TEST}")
  message(FATAL_ERROR "The emoji table is made from ${MOXEL_EMOJI_TEST}, which is missing: install unicode-data "
    "(scripts/deps.sh build) or set MOXEL_EMOJI_TEST.")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_emoji_table ${CMAKE_CURRENT_BINARY_DIR}/Emoji/EmojiTable.cpp)
add_custom_command(OUTPUT ${_emoji_table}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/Emoji
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/make-emoji-table.py ${MOXEL_EMOJI_TEST} ${_emoji_table}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make-emoji-table.py ${MOXEL_EMOJI_TEST}
  COMMENT "Writing the emoji table"
  VERBATIM)
target_sources(AmberMoxelCore PRIVATE ${_emoji_table})
set_source_files_properties(${_emoji_table} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
