# Runs the layer check on small trees: each case is the base tree with the case's own files laid
# over it, configured and built as a project of its own; the build must pass, or fail with every
# expected line in its output.
# cmake -DSOURCE=<this folder> -DWORK=<scratch folder> -DMOXEL_CMAKE_DIR=<cmake/> -DGENERATOR=<g> -P
cmake_minimum_required(VERSION 3.25)

set(cases
  "clean|"
  "folderloop|Core/Text/Words.h: \"Fill/Fill.h\" is in Core/Fill, which Core/Text may not use"
  "rulesloop|the folder rules loop: Core/Text -> Core/Top -> Core/Fill -> Core/Text"
  "angle|Core/Fill/Fill.cpp: <Text/Words.h> is a project header"
  "missingrule|Core/Top has no folder rule"
  "viewimport|Core/Text/qml/Line.qml: \"../../Fill/qml\" holds views of Core/Fill, which the views of Core/Text may not import"
  "viewsloop|the folder rules of the views loop: Core/Text -> Core/Fill -> Core/Text"
  "pageinclude|Core/Top.h: \"Fill/Fill.h\" is in the page Core/Fill, and the page Core/Top may not include another page"
  "pageuses|the rule of the page Core/Top names the page Core/Fill: a page never uses another page"
  "norules|")

set(failed "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 expected)
  set(tree ${WORK}/${name})
  file(REMOVE_RECURSE ${tree})
  file(COPY ${SOURCE}/base/ DESTINATION ${tree})
  # The case's files replace the base's one by one: file(COPY) would pass over a file whose
  # copy has the same time stamp, as a fresh checkout gives both.
  file(GLOB_RECURSE overlay RELATIVE ${SOURCE}/${name} ${SOURCE}/${name}/*)
  foreach(file IN LISTS overlay)
    get_filename_component(folder ${tree}/${file} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(COPY_FILE ${SOURCE}/${name}/${file} ${tree}/${file})
  endforeach()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -G ${GENERATOR} -S ${SOURCE}/project -B ${tree}/build
      -DFIXTURE=${tree} -DMOXEL_CMAKE_DIR=${MOXEL_CMAKE_DIR}
    RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT configured EQUAL 0)
    string(APPEND failed "${name}: the fixture does not configure:\n${out}\n")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${tree}/build
    RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "")
    if(NOT built EQUAL 0)
      string(APPEND failed "${name}: the check refuses a tree it should pass:\n${out}\n")
    endif()
  elseif(built EQUAL 0)
    string(APPEND failed "${name}: the check passes a tree it should refuse\n")
  else()
    string(FIND "${out}" "${tree}/${expected}" at)
    if(at EQUAL -1)
      string(FIND "${out}" "${expected}" at)
    endif()
    if(at EQUAL -1)
      string(APPEND failed "${name}: the check's message lacks \"${expected}\":\n${out}\n")
    endif()
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
