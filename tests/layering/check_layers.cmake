# Checks every #include of the program's sources against the layer map:
#
#   demo/      the program         may include wrapper, toolkit and engine/api
#   examples/  small programs      the same as the demo
#   wrapper/   the object model    may include engine/api and toolkit; a file whose
#                                  name contains "dds" may also include the DDS
#                                  reader's headers (engine/material/dds*.h);
#              one folder per layer of the object model, ranked as the engine's
#              folders are (second table below): a wrapper file includes only
#              its own folder and folders of a lower rank. The entry headers
#              directly in wrapper/ (commands.h, startup.h) rank with commands/.
#              Only wrapper/gl/ includes GL headers (<GL/...>).
#   toolkit/   the platform layer  includes neither engine, wrapper nor demo
#   engine/    one folder per subsystem; a folder includes only folders of a
#              lower rank in the table below, or of its own rank, and never
#              toolkit, wrapper or demo. Folders never include each other in
#              a circle (a -> b -> a, or longer), even within one rank.
#
# Run as: cmake -DROOT=<source tree> -P check_layers.cmake
# Prints one line per include that crosses the map, and one per folder-level
# include that closes a circle (the first such include of that folder pair),
# and fails when there is any.

# Engine folders and their ranks: each folder includes only what stands below
# it (see ARCHITECTURE.md). A new engine folder joins this table.
set(ENGINE_RANK_core      0)  # entities, maths, files, the GL seam
set(ENGINE_RANK_geometry  1)  # meshes, surfaces, the collision geometry
set(ENGINE_RANK_animation 2)  # bones, key tables, posing and skinning
set(ENGINE_RANK_collision 2)  # world collisions, picks, actions, physics
set(ENGINE_RANK_material  2)  # textures and shaders
set(ENGINE_RANK_formats   3)  # the model file readers
set(ENGINE_RANK_special   3)  # terrains, fluids, particles, voxels, sprites
set(ENGINE_RANK_render    4)  # drawing and the world's frame
set(ENGINE_RANK_api       5)  # the flat layer

# Wrapper folders and their ranks; "entry" stands for the files directly in
# wrapper/. A new wrapper folder joins this table.
set(WRAPPER_RANK_gl        0)
set(WRAPPER_RANK_binding   0)
set(WRAPPER_RANK_maths     1)
set(WRAPPER_RANK_scene     2)
set(WRAPPER_RANK_material  3)
set(WRAPPER_RANK_effects   4)
set(WRAPPER_RANK_special   5)
set(WRAPPER_RANK_readers   6)
set(WRAPPER_RANK_world     7)
set(WRAPPER_RANK_commands  8)
set(WRAPPER_RANK_entry     8)

cmake_minimum_required(VERSION 3.20)

if(NOT ROOT)
  message(FATAL_ERROR "Pass the source tree: -DROOT=<dir>")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(layers engine toolkit wrapper demo examples)
set(problems 0)
set(checked 0)

function(report file line what)
  message("${file}:${line}: ${what}")
  math(EXPR n "${problems} + 1")
  set(problems ${n} PARENT_SCOPE)
endfunction()

# The path an include names, from the tree's root: "engine/core/x.h" as
# written, or a relative one ("../core/x.h") taken from the file's folder.
# Empty when it names nothing in the four layers (system headers, or a file
# beside the includer).
function(resolve include file_dir out)
  set(path "")
  string(REGEX MATCH "^([a-z]+)/" top "${include}")
  if(top AND CMAKE_MATCH_1 IN_LIST layers)
    set(path "${include}")
  elseif(include MATCHES "\\.\\./")
    get_filename_component(abs "${file_dir}/${include}" ABSOLUTE)
    file(RELATIVE_PATH path "${ROOT}" "${abs}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Reports an include of a folder that has no rank in the table of `layer`
# (ENGINE_RANK_ or WRAPPER_RANK_), or of one ranked above the includer's.
function(check_rank layer from to target file line_no hint)
  string(TOUPPER "${layer}" table)
  if(NOT DEFINED ${table}_RANK_${to})
    report("${file}" ${line_no} "${target}: ${layer}/${to} has no rank in the layer table")
  elseif(${table}_RANK_${to} GREATER ${table}_RANK_${from})
    report("${file}" ${line_no} "${layer}/${from} includes ${target}, a higher folder (${hint})")
  endif()
  set(problems ${problems} PARENT_SCOPE)
endfunction()

# The wrapper folder of a path under wrapper/: its first folder, or "entry"
# for a file directly in wrapper/.
function(wrapper_folder path out)
  if(path MATCHES "^wrapper/([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "entry" PARENT_SCOPE)
  endif()
endfunction()

foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files RELATIVE "${ROOT}"
       "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.hpp" "${ROOT}/${layer}/*.inl"
       "${ROOT}/${layer}/*.cpp" "${ROOT}/${layer}/*.cc")
  foreach(file IN LISTS files)
    math(EXPR checked "${checked} + 1")
    get_filename_component(file_dir "${ROOT}/${file}" DIRECTORY)
    get_filename_component(file_name "${file}" NAME)
    string(REGEX MATCH "^engine/([^/]+)/" m "${file}")
    set(folder "${CMAKE_MATCH_1}")
    if(layer STREQUAL "engine")
      if(NOT folder)
        report("${file}" 1 "engine sources live in a subsystem folder")
        continue()
      endif()
      if(NOT DEFINED ENGINE_RANK_${folder})
        report("${file}" 1 "engine/${folder} has no rank in the layer table of this check")
        continue()
      endif()
    elseif(layer STREQUAL "wrapper")
      wrapper_folder("${file}" folder)
      if(NOT DEFINED WRAPPER_RANK_${folder})
        report("${file}" 1 "wrapper/${folder} has no rank in the wrapper's layer table")
        continue()
      endif()
    endif()

    file(STRINGS "${ROOT}/${file}" lines)
    set(line_no 0)
    foreach(text IN LISTS lines)
      math(EXPR line_no "${line_no} + 1")
      if(NOT text MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
        continue()
      endif()
      set(include "${CMAKE_MATCH_1}")
      if(layer STREQUAL "wrapper" AND NOT folder STREQUAL "gl" AND include MATCHES "^GL/")
        report("${file}" ${line_no} "${include}: the wrapper reaches GL only through wrapper/gl")
      endif()
      resolve("${include}" "${file_dir}" target)
      if(NOT target)
        continue()
      endif()
      string(REGEX MATCH "^([a-z]+)/" t "${target}")
      set(to_layer "${CMAKE_MATCH_1}")
      string(REGEX MATCH "^engine/([^/]+)/" t "${target}")
      set(to_folder "${CMAKE_MATCH_1}")

      if(layer STREQUAL "engine")
        if(NOT to_layer STREQUAL "engine")
          report("${file}" ${line_no} "the engine includes ${target} (it knows nothing above it)")
        else()
          check_rank(engine "${folder}" "${to_folder}" "${target}" "${file}" ${line_no}
                     "use a registration point")
          if(DEFINED ENGINE_RANK_${to_folder} AND NOT to_folder STREQUAL folder
             AND NOT ENGINE_RANK_${to_folder} GREATER ENGINE_RANK_${folder})
            # A folder-level edge, kept with its first include for the circle check.
            if(NOT DEFINED EDGE_${folder}_${to_folder})
              set(EDGE_${folder}_${to_folder} "${file}:${line_no}")
              list(APPEND EDGES_FROM_${folder} ${to_folder})
              list(APPEND edge_sources ${folder})
            endif()
          endif()
        endif()
      elseif(layer STREQUAL "toolkit")
        if(NOT to_layer STREQUAL "toolkit")
          report("${file}" ${line_no} "the toolkit includes ${target} (it knows neither engine nor wrapper)")
        endif()
      elseif(layer STREQUAL "wrapper")
        if(to_layer STREQUAL "demo" OR to_layer STREQUAL "examples")
          report("${file}" ${line_no} "the wrapper includes ${target} from a program")
        elseif(to_layer STREQUAL "engine" AND NOT to_folder STREQUAL "api")
          if(NOT (file_name MATCHES "dds" AND target MATCHES "^engine/material/dds[^/]*\\.h$"))
            report("${file}" ${line_no} "the wrapper includes ${target}: it reaches the engine only through engine/api")
          endif()
        elseif(to_layer STREQUAL "wrapper")
          wrapper_folder("${target}" to_wfolder)
          check_rank(wrapper "${folder}" "${to_wfolder}" "${target}" "${file}" ${line_no}
                     "move it down or register it from above")
        endif()
      elseif(layer STREQUAL "demo" OR layer STREQUAL "examples")
        if(to_layer STREQUAL "engine" AND NOT to_folder STREQUAL "api")
          report("${file}" ${line_no} "${layer}/ includes ${target}: it reaches the engine only through engine/api")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

# Circles between engine folders: an edge a -> b lies on one when a can be
# reached again from b.
function(reachable from out)
  set(seen "")
  set(todo ${from})
  while(todo)
    list(POP_FRONT todo f)
    foreach(next IN LISTS EDGES_FROM_${f})
      if(NOT next IN_LIST seen)
        list(APPEND seen ${next})
        list(APPEND todo ${next})
      endif()
    endforeach()
  endwhile()
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()

if(edge_sources)
  list(REMOVE_DUPLICATES edge_sources)
  list(SORT edge_sources)
endif()
foreach(a IN LISTS edge_sources)
  set(targets ${EDGES_FROM_${a}})
  list(SORT targets)
  foreach(b IN LISTS targets)
    reachable(${b} back)
    if(a IN_LIST back)
      string(REGEX MATCH "^(.*):([0-9]+)$" m "${EDGE_${a}_${b}}")
      report("${CMAKE_MATCH_1}" ${CMAKE_MATCH_2}
             "engine/${a} includes engine/${b}, which leads back to engine/${a}: a circle")
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "No sources found under ${ROOT}")
endif()
if(problems GREATER 0)
  message(FATAL_ERROR "${problems} include(s) cross the layer map or close a circle")
endif()
message("${checked} files follow the layer map")
