cmake_minimum_required(VERSION 3.25)
# Runs cmake/check_includes.cmake (CHECK) over the tree beside this file, whose
# files break each include rule once, and compares the faults it names with
# expected.txt.
execute_process(
  COMMAND "${CMAKE_COMMAND}" "-DRULES=${CMAKE_CURRENT_LIST_DIR}/rules.cmake" -P "${CHECK}"
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
string(REGEX MATCHALL "src/[^\n]*:[0-9]+: [^\n]*" found "${said}")
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/expected.txt" expected)
if(NOT found STREQUAL expected OR status EQUAL 0)
  string(REPLACE ";" "\n" found "${found}")
  string(REPLACE ";" "\n" expected "${expected}")
  message(FATAL_ERROR "exit status ${status}\nexpected:\n${expected}\nfound:\n${found}\n\n${said}")
endif()
