# Proves that the compile-time check of the member catalogues
# (engine/api/member_order.cpp) catches a catalogue out of declaration order.
# The check compiles as it stands; then it is compiled against copies of the
# Camera catalogue with two data members' names swapped (the numbers still
# rise, the members no longer lie in that order) and with two static lines
# swapped (the numbers fall), and each must fail with its own message.
#
# Run as: cmake -DROOT=<source tree> -DCXX=<compiler> -DWORK=<scratch dir> -P member_order_catches.cmake
cmake_minimum_required(VERSION 3.20)

set(catalogue "${ROOT}/engine/api/members/camera.inc")
file(READ "${catalogue}" original)

# Compiles the check with `text` standing in for the Camera catalogue (none:
# the real one); answers the compiler's result and output.
function(compile_check name text result_var output_var)
  set(dir "${WORK}/${name}")
  set(include_dirs)
  if(NOT text STREQUAL "")
    file(WRITE "${dir}/engine/api/members/camera.inc" "${text}")
    list(APPEND include_dirs "-I${dir}")
  endif()
  execute_process(
    COMMAND "${CXX}" -std=c++20 -fsyntax-only ${include_dirs} "-I${ROOT}"
            "${ROOT}/engine/api/member_order.cpp"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} "${result}" PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

compile_check(as_is "" result text)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The catalogue check does not compile as it stands:\n${text}")
endif()

# Two data members trade names: cls_r takes cls_g's line and the reverse.
string(REPLACE ", cls_r)" ", @first@)" swapped "${original}")
string(REPLACE ", cls_g)" ", cls_r)" swapped "${swapped}")
string(REPLACE ", @first@)" ", cls_g)" swapped "${swapped}")
# Two statics trade lines: projected_y before projected_x.
string(REGEX REPLACE "(QV_STATIC\\(Camera, [0-9]+, FloatPtr, projected_x\\))\n(QV_STATIC\\(Camera, [0-9]+, FloatPtr, projected_y\\))"
       "\\2\n\\1" falling "${original}")
foreach(text IN ITEMS swapped falling)
  if("${${text}}" STREQUAL "${original}")
    message(FATAL_ERROR "The ${text} copy of the Camera catalogue is not changed")
  endif()
endforeach()

compile_check(swapped "${swapped}" result text)
if(result EQUAL 0 OR NOT text MATCHES "camera.inc: the data members must stand in declaration order")
  message(FATAL_ERROR "Members out of declaration order were not caught:\n${text}")
endif()

compile_check(falling "${falling}" result text)
if(result EQUAL 0 OR NOT text MATCHES "camera.inc: the member numbers must rise line by line")
  message(FATAL_ERROR "Falling member numbers were not caught:\n${text}")
endif()
message("The catalogue check catches members out of order and falling numbers.")
