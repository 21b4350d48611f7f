# Layers of the code base. Each layer is a folder set of AmberMoxelCore/ or AmberMoxel/ with its
# own target, and names the layers it may use. Before anything compiles, every quoted include of
# every layer's sources and headers is checked against those names (cmake/CheckLayers.cmake): a
# dependency that runs the wrong way fails the build with the file and the include it names.
# Within a layer, each folder may name the folders of its own root that it includes
# (moxel_folder, in cmake/FoldersCore.cmake and cmake/FoldersApp.cmake); once one folder of a
# layer has such a rule, every folder of it needs one, and the rules may not loop. Folders marked
# as pages may not use one another.

# moxel_layer(<name> ROOT <dir> FOLDERS <folder>... [FILES <file>...] [USES <layer>...]
#             [NO_SYSTEM <regex>...])
# Sets <name>_SOURCES (the .cpp files below the folders, and the named top-level .cpp files) and
# <name>_HEADERS (their .h files) in the caller's scope; the folders' .qml files are its views. New files in those folders, and new
# folders of a layer that takes the rest of its root, are picked up at the next build.
# NO_SYSTEM names the system headers (<...> includes, matched by regular expression) that the
# layer's files may not include: those belong behind a seam in another layer.
function(moxel_layer name)
  cmake_parse_arguments(ARG "" "ROOT" "FOLDERS;FILES;USES;NO_SYSTEM" ${ARGN})
  set(sources "")
  set(headers "")
  set(places "")
  set(views "")
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARG_ROOT}/${folder}/*.cpp)
    list(APPEND sources ${found})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARG_ROOT}/${folder}/*.h)
    list(APPEND headers ${found})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARG_ROOT}/${folder}/*.qml)
    list(APPEND views ${found})
    list(APPEND places ${ARG_ROOT}/${folder}/)
  endforeach()
  foreach(file IN LISTS ARG_FILES)
    if(file MATCHES "\\.cpp$")
      list(APPEND sources ${ARG_ROOT}/${file})
    else()
      list(APPEND headers ${ARG_ROOT}/${file})
    endif()
    list(APPEND places ${ARG_ROOT}/${file})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY MOXEL_LAYERS ${name})
  set_property(GLOBAL PROPERTY MOXEL_LAYER_${name}_ROOT ${ARG_ROOT})
  set_property(GLOBAL PROPERTY MOXEL_LAYER_${name}_PLACES ${places})
  set_property(GLOBAL PROPERTY MOXEL_LAYER_${name}_USES ${name} ${ARG_USES})
  set_property(GLOBAL PROPERTY MOXEL_LAYER_${name}_NO_SYSTEM ${ARG_NO_SYSTEM})
  set_property(GLOBAL PROPERTY MOXEL_LAYER_${name}_FILES ${sources} ${headers})
  set_property(GLOBAL PROPERTY MOXEL_LAYER_${name}_VIEWS ${views})
  set_property(GLOBAL APPEND PROPERTY MOXEL_LAYER_ROOTS ${ARG_ROOT})
  set(${name}_SOURCES ${sources} PARENT_SCOPE)
  set(${name}_HEADERS ${headers} PARENT_SCOPE)
endfunction()

# moxel_layer_entries(<dir> <folders-var> <files-var>): the folders of <dir>, and its top-level
# sources and headers. The list is checked at every build, so a new folder joins at once.
function(moxel_layer_entries dir folders_var files_var)
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*)
  set(folders "")
  set(files "")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${dir}/${entry})
      list(APPEND folders ${entry})
    elseif(entry MATCHES "\\.(h|cpp)$")
      list(APPEND files ${entry})
    endif()
  endforeach()
  set(${folders_var} ${folders} PARENT_SCOPE)
  set(${files_var} ${files} PARENT_SCOPE)
endfunction()

# moxel_folder(<Root>/<Folder> [PAGE] [USES <Folder>...] [VIEWS <Folder>...]): the folders of the
# same root that the files of <Folder> may include (its own always), and those whose views its views
# may import (by a relative path, `import "../../<Folder>/qml"`). <Root> is the last component of the layer's ROOT; a file
# at the root's top counts as a folder named after the file without its extension. PAGE marks a
# folder that holds a page (a tab's, a window's): a page never uses another page, so its USES may
# name no other PAGE folder and its files include none of theirs (its views may still host
# another page's views).
function(moxel_folder place)
  cmake_parse_arguments(ARG "PAGE" "" "USES;VIEWS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS OR NOT place MATCHES "^([^/]+)/([^/]+)$")
    message(FATAL_ERROR "moxel_folder(${place} ${ARGN}): expected moxel_folder(<Root>/<Folder> [PAGE] USES <Folder>... VIEWS <Folder>...)")
  endif()
  set(root ${CMAKE_MATCH_1})
  set(folder ${CMAKE_MATCH_2})
  get_property(known GLOBAL PROPERTY MOXEL_FOLDERS_${root})
  if(folder IN_LIST known)
    message(FATAL_ERROR "moxel_folder(${place}): the folder has a rule already")
  endif()
  set_property(GLOBAL APPEND PROPERTY MOXEL_FOLDER_ROOTS ${root})
  set_property(GLOBAL APPEND PROPERTY MOXEL_FOLDERS_${root} ${folder})
  set_property(GLOBAL PROPERTY MOXEL_FOLDER_${root}_${folder}_USES ${ARG_USES})
  set_property(GLOBAL PROPERTY MOXEL_FOLDER_${root}_${folder}_VIEWS ${ARG_VIEWS})
  if(ARG_PAGE)
    set_property(GLOBAL APPEND PROPERTY MOXEL_PAGES_${root} ${folder})
  endif()
endfunction()

# moxel_layer_check(<target>... [FOLDER_RULES <file>...]): reads the folder rules (by default
# FoldersCore.cmake and FoldersApp.cmake beside this file, each when it exists), writes the
# layers' and folders' rules, and makes the targets wait for the check of every layer's includes
# (run again whenever a layer's file or a rule changes).
function(moxel_layer_check)
  cmake_parse_arguments(ARG "" "" "FOLDER_RULES" ${ARGN})
  if(NOT ARG_FOLDER_RULES)
    set(ARG_FOLDER_RULES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/FoldersCore.cmake
      ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/FoldersApp.cmake)
  endif()
  set(rule_files "")
  foreach(file IN LISTS ARG_FOLDER_RULES)
    if(EXISTS ${file})
      include(${file})
      list(APPEND rule_files ${file})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    endif()
  endforeach()
  get_property(layers GLOBAL PROPERTY MOXEL_LAYERS)
  get_property(roots GLOBAL PROPERTY MOXEL_LAYER_ROOTS)
  list(REMOVE_DUPLICATES roots)
  set(rules "set(MOXEL_LAYERS ${layers})\nset(MOXEL_LAYER_ROOTS ${roots})\n")
  string(APPEND rules "set(MOXEL_FOLDER_RULE_FILES ${rule_files})\n")
  get_property(folder_roots GLOBAL PROPERTY MOXEL_FOLDER_ROOTS)
  list(REMOVE_DUPLICATES folder_roots)
  string(APPEND rules "set(MOXEL_FOLDER_ROOTS ${folder_roots})\n")
  foreach(root IN LISTS folder_roots)
    get_property(folders GLOBAL PROPERTY MOXEL_FOLDERS_${root})
    string(APPEND rules "set(MOXEL_FOLDERS_${root} ${folders})\n")
    get_property(pages GLOBAL PROPERTY MOXEL_PAGES_${root})
    string(APPEND rules "set(MOXEL_PAGES_${root} ${pages})\n")
    foreach(folder IN LISTS folders)
      get_property(uses GLOBAL PROPERTY MOXEL_FOLDER_${root}_${folder}_USES)
      string(APPEND rules "set(MOXEL_FOLDER_${root}_${folder}_USES ${uses})\n")
      get_property(views GLOBAL PROPERTY MOXEL_FOLDER_${root}_${folder}_VIEWS)
      string(APPEND rules "set(MOXEL_FOLDER_${root}_${folder}_VIEWS ${views})\n")
    endforeach()
  endforeach()
  set(all "")
  foreach(layer IN LISTS layers)
    get_property(root GLOBAL PROPERTY MOXEL_LAYER_${layer}_ROOT)
    get_property(places GLOBAL PROPERTY MOXEL_LAYER_${layer}_PLACES)
    get_property(uses GLOBAL PROPERTY MOXEL_LAYER_${layer}_USES)
    get_property(files GLOBAL PROPERTY MOXEL_LAYER_${layer}_FILES)
    get_property(no_system GLOBAL PROPERTY MOXEL_LAYER_${layer}_NO_SYSTEM)
    get_property(views GLOBAL PROPERTY MOXEL_LAYER_${layer}_VIEWS)
    string(APPEND rules "set(MOXEL_LAYER_${layer}_ROOT ${root})\n")
    string(APPEND rules "set(MOXEL_LAYER_${layer}_PLACES ${places})\n")
    string(APPEND rules "set(MOXEL_LAYER_${layer}_USES ${uses})\n")
    string(APPEND rules "set(MOXEL_LAYER_${layer}_FILES ${files})\n")
    string(APPEND rules "set(MOXEL_LAYER_${layer}_NO_SYSTEM \"${no_system}\")\n")
    string(APPEND rules "set(MOXEL_LAYER_${layer}_VIEWS ${views})\n")
    list(APPEND all ${files} ${views})
  endforeach()
  set(rules_file ${CMAKE_BINARY_DIR}/MoxelLayerRules.cmake)
  file(CONFIGURE OUTPUT ${rules_file} CONTENT "${rules}")
  set(check ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckLayers.cmake)
  set(stamp ${CMAKE_BINARY_DIR}/MoxelLayers.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DRULES=${rules_file} -P ${check}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${all} ${rules_file} ${check}
    COMMENT "Checking the layers' includes"
    VERBATIM)
  add_custom_target(MoxelLayerCheck DEPENDS ${stamp})
  foreach(target IN LISTS ARG_UNPARSED_ARGUMENTS)
    add_dependencies(${target} MoxelLayerCheck)
  endforeach()
endfunction()
