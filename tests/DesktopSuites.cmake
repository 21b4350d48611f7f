# Registers desktop test suites: one CTest entry per suite, each run in a desktop session of its
# own through the accessibility tests' wrapper (Xvfb, D-Bus session, accessibility bus).
include_guard(GLOBAL)

# moxel_desktop_suites(<executable> <labels> [ENVIRONMENT "<var=value>;..."] <sources...>)
# Suites are read from the `TEST(Suite,` / `TEST_F(Suite,` lines of the sources; tests are named
# <executable without "test_">.<Suite> (test_overlay_desktop -> overlay_desktop.<Suite>).
function(moxel_desktop_suites executable labels)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "ENVIRONMENT" "")
  string(REGEX REPLACE "^test_" "" _prefix ${executable})
  set(_suites "")
  foreach(_src ${arg_UNPARSED_ARGUMENTS})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_src})
    file(STRINGS ${_src} _lines REGEX "^TEST(_F)?\\(")
    foreach(_line ${_lines})
      if(_line MATCHES "^TEST(_F)?\\(([A-Za-z0-9_]+),")
        list(APPEND _suites ${CMAKE_MATCH_2})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _suites)
  moxel_desktop_pch(${executable})
  foreach(_suite ${_suites})
    add_test(NAME ${_prefix}.${_suite}
      COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/accessibility/run-desktop.sh $<TARGET_FILE:${executable}>
              --gtest_filter=${_suite}.*)
    # A desktop suite takes seconds where most tests take a fraction of one: with no times kept
    # from an earlier run (a fresh build folder), the suites start first and the short tests
    # fill in around them, rather than the suites, registered last, running on alone at the end.
    set_tests_properties(${_prefix}.${_suite} PROPERTIES LABELS "${labels}" TIMEOUT 180 COST 20)
    if(arg_ENVIRONMENT)
      set_tests_properties(${_prefix}.${_suite} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
    endif()
  endforeach()
endfunction()

# Whether a target links the application's library, itself or through the libraries it links.
function(moxel_reaches_app target out)
  set(_seen "")
  set(_todo ${target})
  set(_found FALSE)
  while(_todo)
    list(POP_FRONT _todo _next)
    if(_next IN_LIST _seen OR NOT TARGET ${_next})
      continue()
    endif()
    list(APPEND _seen ${_next})
    if(_next STREQUAL "AmberMoxelApp")
      set(_found TRUE)
      break()
    endif()
    get_target_property(_type ${_next} TYPE)
    set(_links "")
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_own ${_next} LINK_LIBRARIES)
      if(_own)
        list(APPEND _links ${_own})
      endif()
    endif()
    get_target_property(_interface ${_next} INTERFACE_LINK_LIBRARIES)
    if(_interface)
      list(APPEND _links ${_interface})
    endif()
    foreach(_link IN LISTS _links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _link "${_link}")
      list(APPEND _todo ${_link})
    endforeach()
  endwhile()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# What the test programs' precompiled headers hold: gtest's, gmock's and standard headers, and Qt's
# for programs on the application without GLib.
set(MOXEL_TEST_PCH_HEADERS <gtest/gtest.h> <gmock/gmock.h> <algorithm> <chrono> <functional> <memory>
  <optional> <string> <thread> <vector> <nlohmann/json.hpp>)
set(MOXEL_TEST_PCH_QT_HEADERS <QObject> <QString> <QVariant> <QCoreApplication> <QGuiApplication>
  <QImage> <QQmlEngine> <QQuickItem> <QQuickWindow>)

# moxel_desktop_pch(<executable>)
# A test program without a precompiled header of its own shares one with the others:
# gtest, gmock and standard headers, and Qt's when it links the application and none of its
# sources includes GLib (whose `signals` member meets Qt's keyword).
function(moxel_desktop_pch executable)
  get_target_property(_own ${executable} PRECOMPILE_HEADERS)
  get_target_property(_reused ${executable} PRECOMPILE_HEADERS_REUSE_FROM)
  if(_own OR _reused)
    return()
  endif()
  set(_kind support)
  moxel_reaches_app(${executable} _qt)
  if(_qt)
    set(_kind app)
  endif()
  get_target_property(_sources ${executable} SOURCES)
  get_target_property(_dir ${executable} SOURCE_DIR)
  foreach(_src ${_sources})
    if(NOT IS_ABSOLUTE ${_src})
      set(_src ${_dir}/${_src})
    endif()
    if(EXISTS ${_src})
      file(STRINGS ${_src} _glib REGEX "^#include [<\"](glib|gio/|gobject/|atspi/|gtk/|Linux/GLibSignalThread)")
      if(_glib)
        set(_kind support)
      endif()
    endif()
  endforeach()
  # Qt's targets compile their users with -fPIC, others with -fPIE, and GCC takes a precompiled
  # header only under the one it was made with: a program on the application without Qt's
  # headers has a carrier of its own.
  if(_qt AND _kind STREQUAL "support")
    set(_kind support_pic)
  endif()
  set(_headers ${MOXEL_TEST_PCH_HEADERS})
  if(_kind STREQUAL "app")
    list(APPEND _headers ${MOXEL_TEST_PCH_QT_HEADERS})
  endif()
  # The header is built by a program of its own with no definitions of its own: GCC takes a
  # precompiled header only where every macro defined when it was made is defined alike.
  set(_carrier moxel_desktop_pch_${_kind})
  if(NOT TARGET ${_carrier})
    add_executable(${_carrier} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/support/empty.cpp)
    target_link_libraries(${_carrier} PRIVATE MoxelTestSupport GTest::gtest_main)
    if(_qt)
      target_link_libraries(${_carrier} PRIVATE AmberMoxelApp)
    endif()
    target_precompile_headers(${_carrier} PRIVATE ${_headers})
  endif()
  target_precompile_headers(${executable} REUSE_FROM ${_carrier})
endfunction()
