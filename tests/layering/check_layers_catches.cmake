# Runs the layer check on a small tree with known faults (-DFIXTURE=<dir>)
# and checks that it fails and names exactly the includes listed in the
# tree's expected.txt ("file:line", one a line).
#
#   fixture/         includes that cross the map; the ones the map allows there
#                    (same-rank folders, relative paths inside the engine, the
#                    DDS module's exception, a wrapper file including its own
#                    or a lower folder, the command set including its entry
#                    header) are not reported. In the wrapper it catches a
#                    folder with no rank, a file including a higher folder (by
#                    path, relative path or the entry header) and a GL header
#                    outside wrapper/gl.
#   fixture_circle/  engine folders of one rank that include each other in a
#                    circle of two and one of three; the includes that lead
#                    out of the circles (to lower folders) are not reported.
cmake_minimum_required(VERSION 3.20)

if(NOT FIXTURE)
  message(FATAL_ERROR "Pass the fixture tree: -DFIXTURE=<dir>")
endif()
file(STRINGS "${FIXTURE}/expected.txt" expected)
list(SORT expected)

execute_process(
  COMMAND "${CMAKE_COMMAND}" -DROOT=${FIXTURE}
          -P ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(text "${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "The layer check passed a tree that breaks the map:\n${text}")
endif()

string(REGEX MATCHALL "(demo|engine|toolkit|wrapper)/[^: \n]+:[0-9]+:" found "${text}")
list(TRANSFORM found REPLACE ":$" "")
list(SORT found)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "Expected faults:\n  ${expected}\nreported:\n  ${found}\n\n${text}")
endif()
list(LENGTH found n)
message("The layer check reports the ${n} faults of the fixture")
