# The project's libraries and programs, and the include rules that keep the
# layers apart.
#
# A library exposes only its own headers, the .h files among its SOURCES, spelled
# from src/ ("common/point.h"; "fuzz/checks.h" outside src/). They are reached
# through an include root of the library's own in the build tree, which CMake
# hands on only to what links the library; an include from a folder the library
# does not link fails to build. The root holds one small forwarding header per
# header, not links or copies: the same on every platform, never stale.

set(TIVARA_INCLUDE_ROOTS "${PROJECT_BINARY_DIR}/include")

# The name by which a header is included: its path from src/, or from the
# project folder for headers outside src/.
function(_tivara_include_name header out)
  cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${header}" NORMALIZE in_project)
  if(NOT in_project)
    message(FATAL_ERROR "${header} lies outside the project")
  endif()
  set(src "${PROJECT_SOURCE_DIR}/src")
  cmake_path(IS_PREFIX src "${header}" NORMALIZE in_src)
  if(in_src)
    file(RELATIVE_PATH name "${src}" "${header}")
  else()
    file(RELATIVE_PATH name "${PROJECT_SOURCE_DIR}" "${header}")
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

function(_tivara_write_if_changed file text)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${text}")
endfunction()

# Writes the forwarding headers of `headers` (absolute paths) into `root` and
# removes those of headers the library no longer has. Rewritten only when their
# text changes, so that configuring again rebuilds nothing.
function(_tivara_write_forwarders root headers out_names)
  set(names "")
  set(kept "")
  foreach(header IN LISTS headers)
    _tivara_include_name("${header}" name)
    list(APPEND names "${name}")
    set(forwarder "${root}/${name}")
    cmake_path(GET forwarder PARENT_PATH folder)
    # Relative, so that the text is the same in every checkout (and so in the
    # compiler cache); absolute where no relative path exists (another drive).
    file(RELATIVE_PATH target "${folder}" "${header}")
    _tivara_write_if_changed("${forwarder}"
      "// Made by CMake: the way to ${name} for those that link its library.\n#include \"${target}\"\n")
    list(APPEND kept "${forwarder}")
  endforeach()
  file(GLOB_RECURSE present LIST_DIRECTORIES false "${root}/*")
  foreach(file IN LISTS present)
    if(NOT file IN_LIST kept)
      file(REMOVE "${file}")
    endif()
  endforeach()
  set(${out_names} "${names}" PARENT_SCOPE)
endfunction()

# Keeps what the include check needs to know of a target: its sources, the
# headers it exposes and the libraries of ours it links directly.
function(_tivara_record target sources headers links)
  set(direct "")
  foreach(item IN LISTS links)
    if(item MATCHES "^tivara_")
      list(APPEND direct "${item}")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TIVARA_TARGETS "${target}")
  set_property(GLOBAL PROPERTY "TIVARA_${target}_SOURCES" "${sources}")
  set_property(GLOBAL PROPERTY "TIVARA_${target}_HEADERS" "${headers}")
  set_property(GLOBAL PROPERTY "TIVARA_${target}_LINKS" "${direct}")
endfunction()

function(_tivara_absolute_sources out)
  set(files "")
  foreach(file IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
    list(APPEND files "${file}")
  endforeach()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# tivara_library(<name> [MODULE] SOURCES <file>... [LINKS <target_link_libraries items>...])
#
# A static library (or, with MODULE, a module loaded at run time) of our own.
# LINKS is passed on as it stands, keywords included ("PUBLIC tivara_common
# PRIVATE Qt6::Core"). Position independent, so that the figure module can
# hold the core; symbols hidden, so that the module exports only its entry points.
function(tivara_library name)
  cmake_parse_arguments(ARG "MODULE" "" "SOURCES;LINKS" ${ARGN})
  if(ARG_MODULE)
    add_library(${name} MODULE ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  tivara_target_defaults(${name})
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(ARG_LINKS)
    target_link_libraries(${name} ${ARG_LINKS})
  endif()

  _tivara_absolute_sources(sources ${ARG_SOURCES})
  set(headers "")
  foreach(file IN LISTS sources)
    if(file MATCHES "\\.h$")
      list(APPEND headers "${file}")
    endif()
  endforeach()
  set(root "${TIVARA_INCLUDE_ROOTS}/${name}")
  _tivara_write_forwarders("${root}" "${headers}" names)
  if(names)
    target_include_directories(${name} PUBLIC "$<BUILD_INTERFACE:${root}>")
  endif()
  _tivara_record(${name} "${sources}" "${names}" "${ARG_LINKS}")
endfunction()

# tivara_program(<name> SOURCES <file>... LINKS <library>...): a program of
# ours; it includes what the libraries it links expose.
function(tivara_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  tivara_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  _tivara_absolute_sources(sources ${ARG_SOURCES})
  _tivara_record(${name} "${sources}" "" "${ARG_LINKS}")
endfunction()

# tivara_add_include_test(SHELLS <folder>...): the ctest test include_rules:
# cmake/check_includes.cmake over src/ and fuzz/ with the targets recorded above.
# SHELLS are the folders of src/ that no other folder includes. Call it after
# the last library and program.
function(tivara_add_include_test)
  cmake_parse_arguments(ARG "" "" "SHELLS" ${ARGN})
  get_property(targets GLOBAL PROPERTY TIVARA_TARGETS)
  # Bracket arguments: the values stay as they are, whatever a path holds.
  set(text "# Made by CMake from the targets of the project, for check_includes.cmake.\n")
  string(APPEND text "set(TIVARA_SOURCE_DIR [==[${PROJECT_SOURCE_DIR}]==])\n")
  string(APPEND text "set(TIVARA_SHELLS [==[${ARG_SHELLS}]==])\n")
  string(APPEND text "set(TIVARA_TARGETS [==[${targets}]==])\n")
  foreach(target IN LISTS targets)
    foreach(what SOURCES HEADERS LINKS)
      get_property(value GLOBAL PROPERTY "TIVARA_${target}_${what}")
      string(APPEND text "set(TIVARA_${target}_${what} [==[${value}]==])\n")
    endforeach()
  endforeach()
  set(rules "${PROJECT_BINARY_DIR}/include_rules.cmake")
  _tivara_write_if_changed("${rules}" "${text}")
  add_test(NAME include_rules
    COMMAND ${CMAKE_COMMAND} -DRULES=${rules} -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake)
endfunction()
