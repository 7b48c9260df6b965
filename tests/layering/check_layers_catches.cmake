# Runs the layer check on a small tree with known crossings (fixture/) and
# checks that it fails and names exactly those includes: the ones the map
# allows there (same-rank folders, relative paths inside the engine, the DDS
# module's exception, a wrapper file including its own or a lower folder, the
# command set including its entry header) are not reported. In the wrapper it
# catches a folder with no rank, a file including a higher folder (by path,
# relative path or the entry header) and a GL header outside wrapper/gl.
cmake_minimum_required(VERSION 3.20)

set(expected
    "demo/main.cpp:3"
    "engine/core/vec.h:2"
    "engine/geometry/mesh.cpp:4"
    "engine/physics/body.cpp:1"
    "engine/render/pass.h:4"
    "toolkit/window.h:2"
    "wrapper/binding/object.h:3"
    "wrapper/loaders/md2.cpp:1"
    "wrapper/material/dds_module.cpp:2"
    "wrapper/material/texture.h:4"
    "wrapper/scene/entity.h:3"
    "wrapper/scene/entity.h:5"
    "wrapper/scene/entity.h:6")

execute_process(
  COMMAND "${CMAKE_COMMAND}" -DROOT=${CMAKE_CURRENT_LIST_DIR}/fixture
          -P ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(text "${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "The layer check passed a tree that crosses the map:\n${text}")
endif()

string(REGEX MATCHALL "(demo|engine|toolkit|wrapper)/[^: \n]+:[0-9]+:" found "${text}")
list(TRANSFORM found REPLACE ":$" "")
list(SORT found)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "Expected crossings:\n  ${expected}\nreported:\n  ${found}\n\n${text}")
endif()
list(LENGTH found n)
message("The layer check reports the ${n} crossings of the fixture")
