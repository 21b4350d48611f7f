# A new user's walk on a desktop of its own: the real program started with a fresh home and the
# Ollama stand-in on loopback, drawn as on a user's desktop (the scene graph's own renderer),
# taken through the wizard to the scratchpad and Home's "Try it" by keys and clicks, with the
# grey suggestion looked for on screen.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)
set(_newuser_dir ${CMAKE_CURRENT_SOURCE_DIR}/newuser)
file(GLOB _newuser_desktop CONFIGURE_DEPENDS ${_newuser_dir}/desktop/*Test.cpp)
find_package(X11)
if(_newuser_desktop AND TARGET ambermoxel AND TARGET moxel-model-host AND X11_FOUND)
  add_executable(test_newuser_desktop ${_newuser_desktop})
  target_link_libraries(test_newuser_desktop PRIVATE MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_newuser_desktop PRIVATE
    MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_ATSPI_FIND="${CMAKE_CURRENT_SOURCE_DIR}/firstrun/desktop/atspi_find.py"
    MOXEL_ATSPI_TEXT="${CMAKE_CURRENT_SOURCE_DIR}/write/desktop/atspi_text.py"
    MOXEL_MODEL_HOST="$<TARGET_FILE:moxel-model-host>"
    MOXEL_MODEL_SERVER="$<TARGET_FILE_DIR:moxel-model-host>/llama-server")
  add_dependencies(test_newuser_desktop ambermoxel moxel-model-host)
  moxel_desktop_suites(test_newuser_desktop "newuser;desktop" ${_newuser_desktop})
  foreach(_suite NewUserDesktop NewUserTemplates NewUserEmoji NewUserEscape NewUserOffline NewUserWizardByKeys
                 NewUserSpellingTip)
    if(TEST newuser_desktop.${_suite})
      set_tests_properties(newuser_desktop.${_suite} PROPERTIES TIMEOUT 420)
    endif()
  endforeach()
  # The spelling tip under a window manager, as on a user's desktop: it holds Alt+Tab for itself.
  if(TEST newuser_desktop.NewUserSpellingTip)
    set_tests_properties(newuser_desktop.NewUserSpellingTip PROPERTIES ENVIRONMENT "MOXEL_DESKTOP_WM=openbox")
  endif()
endif()
