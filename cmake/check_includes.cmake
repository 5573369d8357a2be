# The include rules of the project, checked over the sources:
#   cmake -DRULES=<build>/include_rules.cmake -P cmake/check_includes.cmake
# RULES (written by tivara_add_include_test) names the targets, their sources,
# the headers they expose and the libraries of ours each links directly.
#
# The build already refuses a header of a library that is not linked at all.
# This catches what compiles all the same:
# - a core folder of src/ (every folder but the shells, app/ and cli/) that
#   includes a shell, even in a file that no target builds yet;
# - a header that a target reaches only through the links of a library it links:
#   a target includes its own headers and those of the libraries it names;
# - includes that go around the include roots: a path with "..", or a file
#   beside the including one named without its folder.
# Each fault is one line "file:line: "include": why"; then the script fails.

cmake_minimum_required(VERSION 3.25)
include("${RULES}")

set(faults 0)

function(_key out text)
  string(MD5 key "${text}")
  set(${out} "${key}" PARENT_SCOPE)
endfunction()

# Who builds each file, and whose header each include name is.
foreach(target IN LISTS TIVARA_TARGETS)
  foreach(file IN LISTS TIVARA_${target}_SOURCES)
    _key(key "${file}")
    set(builder_${key} "${target}")
  endforeach()
  foreach(name IN LISTS TIVARA_${target}_HEADERS)
    _key(key "${name}")
    set(owner_${key} "${target}")
    string(REGEX REPLACE "/.*" "" folder "${name}")
    list(APPEND folders "${folder}")
  endforeach()
endforeach()
file(GLOB src_folders LIST_DIRECTORIES true RELATIVE "${TIVARA_SOURCE_DIR}/src"
  "${TIVARA_SOURCE_DIR}/src/*")
list(APPEND folders ${src_folders} ${TIVARA_SHELLS})
list(REMOVE_DUPLICATES folders)

function(report file include text why)
  file(RELATIVE_PATH shown "${TIVARA_SOURCE_DIR}" "${file}")
  # The line number of the first line holding this include.
  file(READ "${file}" content)
  string(FIND "${content}" "${text}" at)
  string(SUBSTRING "${content}" 0 ${at} before)
  string(REGEX MATCHALL "\n" breaks "${before}")
  list(LENGTH breaks line)
  math(EXPR line "${line} + 1")
  message(NOTICE "${shown}:${line}: \"${include}\": ${why}")
  math(EXPR n "${faults} + 1")
  set(faults ${n} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE scanned "${TIVARA_SOURCE_DIR}/src/*.h" "${TIVARA_SOURCE_DIR}/src/*.cpp"
  "${TIVARA_SOURCE_DIR}/fuzz/*.h" "${TIVARA_SOURCE_DIR}/fuzz/*.cpp")
foreach(target IN LISTS TIVARA_TARGETS)
  list(APPEND scanned ${TIVARA_${target}_SOURCES})
endforeach()
list(REMOVE_DUPLICATES scanned)
list(SORT scanned)

string(REPLACE ";" ", " shells_text "${TIVARA_SHELLS}")
foreach(file IN LISTS scanned)
  if(NOT EXISTS "${file}")
    continue()
  endif()
  cmake_path(GET file PARENT_PATH beside)
  file(RELATIVE_PATH from "${TIVARA_SOURCE_DIR}" "${file}")
  set(core FALSE)
  if(from MATCHES "^src/([^/]+)/")
    if(NOT CMAKE_MATCH_1 IN_LIST TIVARA_SHELLS)
      set(core TRUE)
    endif()
  endif()
  _key(key "${file}")
  set(builder "${builder_${key}}")
  set(allowed "")
  if(builder)
    set(allowed ${TIVARA_${builder}_HEADERS})
    foreach(link IN LISTS TIVARA_${builder}_LINKS)
      list(APPEND allowed ${TIVARA_${link}_HEADERS})
    endforeach()
  endif()

  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
  foreach(text IN LISTS lines)
    string(REGEX MATCH "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]" _ "${text}")
    set(quoted FALSE)
    if(CMAKE_MATCH_1 STREQUAL "\"")
      set(quoted TRUE)
    endif()
    set(include "${CMAKE_MATCH_2}")
    string(REGEX REPLACE "/.*" "" folder "${include}")

    if(quoted AND include MATCHES "(^|/)\\.\\.(/|$)")
      report("${file}" "${include}" "${text}" "spell it from src/, without \"..\"")
    elseif(quoted AND NOT include MATCHES "/" AND EXISTS "${beside}/${include}")
      report("${file}" "${include}" "${text}" "name its folder, as every other file does")
    elseif(NOT include MATCHES "/" OR NOT folder IN_LIST folders)
      # a header of the standard library or of another library
    elseif(core AND folder IN_LIST TIVARA_SHELLS)
      report("${file}" "${include}" "${text}" "the core never includes a shell (${shells_text})")
    elseif(builder AND NOT include IN_LIST allowed)
      _key(key "${include}")
      set(owner "${owner_${key}}")
      if(owner)
        report("${file}" "${include}" "${text}"
          "${builder} does not link ${owner}, whose header it is")
      else()
        report("${file}" "${include}" "${text}"
          "no library has it among its sources")
      endif()
    endif()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "includes above break the rules of cmake/check_includes.cmake")
endif()
