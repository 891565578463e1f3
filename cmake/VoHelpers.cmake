# vo_require_package(<package> "<Debian packages>" [find_package arguments...])
# find_package that stops the configure step, when the package is missing,
# with its name and the Debian packages that bring it.
macro(vo_require_package package debian)
  find_package(${package} ${ARGN} QUIET)
  if(NOT ${package}_FOUND)
    string(REPLACE ";" " " vo_wanted "${package} ${ARGN}")
    message(FATAL_ERROR
      "${vo_wanted} not found, and the build needs it: install the Debian package(s) ${debian} "
      "(scripts/setup.sh installs everything the build needs).")
  endif()
endmacro()

# vo_require_program(<variable> <program> "<Debian packages>")
# The full path of a program the build or its tests run, or a stop with its
# name and the Debian packages that bring it.
function(vo_require_program variable program debian)
  find_program(${variable} ${program})
  if(NOT ${variable})
    message(FATAL_ERROR
      "The program ${program} was not found, and the build needs it: install the Debian package(s) ${debian} "
      "(scripts/setup.sh installs everything the build needs).")
  endif()
endfunction()

# Sources below a folder that no CMakeLists.txt builds would be left out
# without a word; stop instead.
function(vo_check_subfolders_are_built)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND NOT EXISTS ${child}/CMakeLists.txt)
      file(GLOB_RECURSE nested ${child}/*.cpp ${child}/*.c ${child}/*.h)
      if(nested)
        message(FATAL_ERROR "${child} holds sources but no CMakeLists.txt builds them")
      endif()
    endif()
  endforeach()
endfunction()

# Test code is compiled without variable tracking: at -O2 it is most of the
# compile time of a GoogleTest source (its macros expand to many small
# scopes), while line tables, and so sanitizer reports and back traces, stay
# whole. (Precompiled headers were measured too: GCC's, with debug
# information, are 60-180 MB each and made the build slower, not faster.)
# Test code is compiled without optimisation, except under ThreadSanitizer:
# a test source compiles in half the time (40 % less under AddressSanitizer +
# UndefinedBehaviorSanitizer), while what the tests exercise, the libraries,
# keeps the build's own level. Under ThreadSanitizer the gain is small and
# unoptimised test threads would run much slower.
function(vo_test_compile_options target)
  target_compile_options(${target} PRIVATE -fno-var-tracking)
  if(NOT VO_SANITIZE STREQUAL "thread")
    target_compile_options(${target} PRIVATE -O0)
  endif()
  # Test programs start once per test: linked at a fixed address they have
  # no relocations to apply at each start (over a million in a sanitizer
  # build).
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE -no-pie)
  endif()
endfunction()

# vo_library(<name> [DEPS <targets>...])
# A static library made of every .cpp/.c in the calling folder and its sub-folders,
# with the project root on the include path. A folder of headers alone makes
# an interface library; a folder with neither is a mistake.
function(vo_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT srcs AND NOT hdrs)
    message(FATAL_ERROR "vo_library(${name}): ${CMAKE_CURRENT_SOURCE_DIR} holds no sources or headers")
  endif()
  if(NOT srcs)
    add_library(${name} INTERFACE ${hdrs})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs} ${hdrs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# vo_test_dir(<name> [DEPS <targets>...])
# One GoogleTest binary from every *_test.cpp in the calling folder and its
# sub-folders, with the shared test main (a QCoreApplication runs for the
# whole binary), registered with CTest test by test.
function(vo_test_dir name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT srcs)
    message(FATAL_ERROR "vo_test_dir(${name}): ${CMAKE_CURRENT_SOURCE_DIR} holds no *_test.cpp")
  endif()
  file(GLOB_RECURSE extra CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_support.cpp)
  add_executable(${name} ${srcs} ${extra})
  target_link_libraries(${name} PRIVATE vo_test_main ${ARG_DEPS} GTest::gmock GTest::gtest)
  vo_test_compile_options(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                       DISCOVERY_TIMEOUT 60)
endfunction()

# vo_place_readme_beside(<executable target>)
# Copies README.md into the folder the executable is built in (kept up to
# date with the source), where the About box looks for it.
function(vo_place_readme_beside target)
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/README.md)
  add_custom_command(OUTPUT ${copy}
                     COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${copy}
                     DEPENDS ${PROJECT_SOURCE_DIR}/README.md
                     COMMENT "Placing README.md beside ${target}")
  add_custom_target(${target}_readme DEPENDS ${copy})
  add_dependencies(${target} ${target}_readme)
endfunction()
