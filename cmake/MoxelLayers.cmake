# Layers of the code base. Each layer is a folder set of AmberMoxelCore/ or AmberMoxel/ with its
# own target, and names the layers it may use. Before anything compiles, every quoted include of
# every layer's sources and headers is checked against those names (cmake/CheckLayers.cmake): a
# dependency that runs the wrong way fails the build with the file and the include it names.

# moxel_layer(<name> ROOT <dir> FOLDERS <folder>... [FILES <file>...] [USES <layer>...]
#             [NO_SYSTEM <regex>...])
# Sets <name>_SOURCES (the .cpp files below the folders, and the named top-level .cpp files) and
# <name>_HEADERS (their .h files) in the caller's scope. New files in those folders, and new
# folders of a layer that takes the rest of its root, are picked up at the next build.
# NO_SYSTEM names the system headers (<...> includes, matched by regular expression) that the
# layer's files may not include: those belong behind a seam in another layer.
function(moxel_layer name)
  cmake_parse_arguments(ARG "" "ROOT" "FOLDERS;FILES;USES;NO_SYSTEM" ${ARGN})
  set(sources "")
  set(headers "")
  set(places "")
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARG_ROOT}/${folder}/*.cpp)
    list(APPEND sources ${found})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARG_ROOT}/${folder}/*.h)
    list(APPEND headers ${found})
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

# moxel_layer_check(<target>...): writes the layers' rules, and makes the targets wait for the
# check of every layer's includes (run again whenever a layer's file changes).
function(moxel_layer_check)
  get_property(layers GLOBAL PROPERTY MOXEL_LAYERS)
  get_property(roots GLOBAL PROPERTY MOXEL_LAYER_ROOTS)
  list(REMOVE_DUPLICATES roots)
  set(rules "set(MOXEL_LAYERS ${layers})\nset(MOXEL_LAYER_ROOTS ${roots})\n")
  set(all "")
  foreach(layer IN LISTS layers)
    get_property(root GLOBAL PROPERTY MOXEL_LAYER_${layer}_ROOT)
    get_property(places GLOBAL PROPERTY MOXEL_LAYER_${layer}_PLACES)
    get_property(uses GLOBAL PROPERTY MOXEL_LAYER_${layer}_USES)
    get_property(files GLOBAL PROPERTY MOXEL_LAYER_${layer}_FILES)
    get_property(no_system GLOBAL PROPERTY MOXEL_LAYER_${layer}_NO_SYSTEM)
    string(APPEND rules "set(MOXEL_LAYER_${layer}_ROOT ${root})\n")
    string(APPEND rules "set(MOXEL_LAYER_${layer}_PLACES ${places})\n")
    string(APPEND rules "set(MOXEL_LAYER_${layer}_USES ${uses})\n")
    string(APPEND rules "set(MOXEL_LAYER_${layer}_FILES ${files})\n")
    string(APPEND rules "set(MOXEL_LAYER_${layer}_NO_SYSTEM \"${no_system}\")\n")
    list(APPEND all ${files})
  endforeach()
  set(rules_file ${CMAKE_BINARY_DIR}/MoxelLayerRules.cmake)
  file(CONFIGURE OUTPUT ${rules_file} CONTENT "${rules}")
  set(stamp ${CMAKE_BINARY_DIR}/MoxelLayers.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DRULES=${rules_file} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${all} ${rules_file} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking the layers' includes"
    VERBATIM)
  add_custom_target(MoxelLayerCheck DEPENDS ${stamp})
  foreach(target IN LISTS ARGN)
    add_dependencies(${target} MoxelLayerCheck)
  endforeach()
endfunction()
