# Shared build settings and small helpers for Quorvane's own targets.

set(QUORVANE_WARNINGS -Wall -Wextra -Wshadow -Werror)

# Test and replay programs are compiled without optimisation and with line
# tables only: the code under test lives in the libraries, which keep the
# build type's flags, and this roughly halves the time a clean build takes.
set(QUORVANE_TEST_FLAGS -O0 -g1)

# Debug information goes into .dwo files beside the objects instead of being
# copied into every program that links the libraries: with some ninety test
# programs that was about 60 MB each, several gigabytes per build folder.
# What stays in the programs (line tables, name indexes) is compressed.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-gsplit-dwarf>)
  add_link_options($<$<CONFIG:Debug,RelWithDebInfo>:-Wl,--compress-debug-sections=zlib>)
endif()

if(QUORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz build (clang): every library and program is compiled with
# libFuzzer's coverage instrumentation and both sanitizers, so the fuzzers
# are guided by, and the sanitizers watch, the code under test and not only
# the harnesses. Only the libFuzzer programs link the fuzzer itself.
set(QUORVANE_FUZZ_BUILD OFF)
if(QUORVANE_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(QUORVANE_FUZZ_BUILD ON)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# quorvane_library(<name> [RECURSE] LINK <libs...>)
# Every .cpp/.h below src/<name> belongs to the library; new files are
# picked up without editing any CMake file.
function(quorvane_library name)
  cmake_parse_arguments(ARG "RECURSE" "" "LINK" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|h)$")
  set(has_cpp FALSE)
  foreach(f ${srcs})
    if(f MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${QUORVANE_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  else()
    # Header-only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# quorvane_tests(LINK <libs...> [MAIN gtest|qtcore|qtgui])
# Every *_test.cpp in the calling folder becomes one test program and one
# CTest entry named <folder>_<file>.
function(quorvane_tests)
  cmake_parse_arguments(ARG "" "MAIN" "LINK" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN gtest)
  endif()
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    set(target ${folder}_${stem})
    add_executable(${target} ${src})
    target_compile_options(${target} PRIVATE ${QUORVANE_WARNINGS} ${QUORVANE_TEST_FLAGS})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    if(ARG_MAIN STREQUAL "gtest")
      target_link_libraries(${target} PRIVATE ${ARG_LINK} GTest::gmock GTest::gtest_main)
    elseif(ARG_MAIN STREQUAL "qtcore")
      target_link_libraries(${target} PRIVATE ${ARG_LINK} quorvane_qtcore_test_main GTest::gmock)
    else()
      target_link_libraries(${target} PRIVATE ${ARG_LINK} quorvane_qtgui_test_main GTest::gmock)
    endif()
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC;QUORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      TIMEOUT 300)
  endforeach()
endfunction()

# quorvane_fuzz_targets(LINK <libs...>)
# Every *_fuzz.cpp in the calling folder defines LLVMFuzzerTestOneInput.
# Normal builds link it with a replay driver and run its checked-in corpus
# (corpus/<stem>/) as a test; in the fuzz build it also becomes a real
# libFuzzer program <stem>_libfuzzer, and the target quorvane_fuzzers builds
# all of them.
function(quorvane_fuzz_targets)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB targets CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fuzz.cpp)
  foreach(src ${targets})
    get_filename_component(stem ${src} NAME_WE)
    add_executable(${stem}_replay ${src} ${CMAKE_CURRENT_SOURCE_DIR}/replay_main.cpp)
    target_compile_options(${stem}_replay PRIVATE ${QUORVANE_WARNINGS} ${QUORVANE_TEST_FLAGS})
    target_link_libraries(${stem}_replay PRIVATE ${ARG_LINK})
    add_test(NAME fuzz_replay_${stem}
             COMMAND ${stem}_replay ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${stem})
    if(QUORVANE_FUZZ_BUILD)
      add_executable(${stem}_libfuzzer ${src})
      target_compile_options(${stem}_libfuzzer PRIVATE ${QUORVANE_WARNINGS})
      target_link_options(${stem}_libfuzzer PRIVATE -fsanitize=fuzzer)
      target_link_libraries(${stem}_libfuzzer PRIVATE ${ARG_LINK})
      if(NOT TARGET quorvane_fuzzers)
        add_custom_target(quorvane_fuzzers)
      endif()
      add_dependencies(quorvane_fuzzers ${stem}_libfuzzer)
    endif()
  endforeach()
endfunction()
