# Builds and runs the consumer program outside this repository's build:
#   MODE=subdirectory  the consumer adds SOURCE with add_subdirectory (tests,
#                      benchmarks and demo stay off there; no sanitizers, no
#                      optimisation, so it builds quickly)
#   MODE=package       BUILD is installed into WORK/prefix, the consumer
#                      finds it with find_package, and a flat-layer program
#                      is built with pkg-config's flags alone
# With SANITIZE on (BUILD was made with LB_SANITIZE=ON), the programs built
# on the installed package must start with the sanitizer run-time defaults
# that the libraries compile in (cmake/sanitizer_defaults.cpp).
# Run as: cmake -DMODE=... -DSOURCE=<tree> -DBUILD=<build dir> -DWORK=<dir>
#         -DGENERATOR=<generator> -DCXX=<compiler> -DJOBS=<n> [-DSANITIZE=ON]
#         -P consume.cmake
cmake_minimum_required(VERSION 3.20)

set(consumer ${CMAKE_CURRENT_LIST_DIR}/consumer)
set(build ${WORK}/consumer)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}): ${ARGN}")
  endif()
endfunction()

# The run time lists every flag with the value in force when asked (help=1).
function(expect_sanitizer_defaults program)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "ASAN_OPTIONS=$ENV{ASAN_OPTIONS}:help=1" ${program}
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(FIND "${out}" "Intercept __tls_get_addr. (Current Value: false)" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${program} does not start with the sanitizer defaults:\n${out}")
  endif()
endfunction()

function(expect_present path)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "missing: ${path}")
  endif()
endfunction()

set(configure ${CMAKE_COMMAND} -S ${consumer} -B ${build} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=)
if(MODE STREQUAL "subdirectory")
  # The build folder is kept between runs: a second run only rebuilds what changed.
  run("configuring the consumer" ${configure} -DLB_FROM_SOURCE=${SOURCE})
  foreach(folder tests bench demo examples tools)
    if(EXISTS ${build}/lumenbench/${folder})
      message(FATAL_ERROR "the sub-project configured ${folder}/, which only the top project builds")
    endif()
  endforeach()
elseif(MODE STREQUAL "package")
  set(prefix ${WORK}/prefix)
  file(REMOVE_RECURSE ${prefix} ${build})
  run("installing" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
  expect_present(${prefix}/include/lumenbench/wrapper/commands.h)
  expect_present(${prefix}/include/lumenbench/engine/api/quarvel.h)
  run("configuring the consumer" ${configure} -DCMAKE_PREFIX_PATH=${prefix})
else()
  message(FATAL_ERROR "MODE is subdirectory or package")
endif()

run("building the consumer" ${CMAKE_COMMAND} --build ${build} -j ${JOBS})
run("running the consumer" ${build}/consumer)
if(SANITIZE AND MODE STREQUAL "package")
  expect_sanitizer_defaults(${build}/consumer)
endif()

if(MODE STREQUAL "package")
  file(GLOB_RECURSE pc_files ${prefix}/*/lumenbench-quarvel.pc)
  list(LENGTH pc_files found)
  if(NOT found EQUAL 1)
    message(FATAL_ERROR "expected one lumenbench-quarvel.pc under ${prefix}, found: ${pc_files}")
  endif()
  get_filename_component(pc_dir ${pc_files} DIRECTORY)
  set(ENV{PKG_CONFIG_PATH} ${pc_dir})
  execute_process(COMMAND pkg-config --cflags --libs lumenbench-quarvel
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know lumenbench-quarvel")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run("building the flat-layer program" ${CXX} -std=c++20 ${CMAKE_CURRENT_LIST_DIR}/flat_consumer.cpp
      -o ${WORK}/flat_consumer ${flags})
  run("running the flat-layer program" ${WORK}/flat_consumer)
  if(SANITIZE)
    expect_sanitizer_defaults(${WORK}/flat_consumer)
  endif()
endif()
