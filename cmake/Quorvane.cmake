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

# LLVM's linker, where installed, links the test programs against the
# libraries in a fraction of the time the default one takes.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QUORVANE_HAVE_LLD)
if(QUORVANE_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# The sanitizer build only runs the tests: line tables are all its reports
# need, and full debug information costs compile time in every file.
if(QUORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined -g1)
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

# Precompiled headers: the standard, Qt and GoogleTest headers that nearly
# every file of a layer includes are parsed once per target instead of once
# per file (most of a test file's compile time went into parsing them). Only
# system headers go in, so editing our own headers never rebuilds them. GCC
# falls back to parsing silently when a precompiled header does not fit the
# file's flags; -Winvalid-pch turns that into an error instead.
set(QUORVANE_PCH_STD
    <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstdlib> <cstring>
    <filesystem> <functional> <map> <memory> <mutex> <optional> <set> <span>
    <string> <string_view> <thread> <utility> <vector>)
set(QUORVANE_PCH_QTCORE ${QUORVANE_PCH_STD}
    <QByteArray> <QCoreApplication> <QObject> <QPointer> <QString> <QStringList> <QTimer>)
set(QUORVANE_PCH_QTWIDGETS ${QUORVANE_PCH_QTCORE}
    <QComboBox> <QHBoxLayout> <QLabel> <QPainter> <QPushButton>
    <QToolButton> <QVBoxLayout> <QWidget>)

# GCC 12 loses the headers' own "#pragma GCC diagnostic" settings when they
# come precompiled, and at -O3 its optimizer then reports false overflow
# errors inside the standard library; so Release library code is compiled
# without them. At -O2 (RelWithDebInfo, the default) the libraries, joined
# into unity batches, compile cleanly with them.
set(QUORVANE_LIBRARY_PCH ON)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
  set(QUORVANE_LIBRARY_PCH OFF)
endif()

# quorvane_precompile(<target> std|qtcore|qtwidgets [gtest])
function(quorvane_precompile target kind)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY" AND NOT QUORVANE_LIBRARY_PCH)
    return()
  endif()
  string(TOUPPER "${kind}" kind)
  set(headers ${QUORVANE_PCH_${kind}})
  if(ARGN STREQUAL "gtest")
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Winvalid-pch)
  endif()
endfunction()

# quorvane_unity(<target> [SKIP <files...>])
# Libraries are compiled as unity builds: their files are joined a few at
# a time into one translation unit, so the standard, Qt and SQLite headers
# are parsed and their inline code generated once per batch instead of once
# per file (that was most of a clean build's time). Helpers in anonymous
# namespaces must then have names unique within their library; SKIP names
# the files (relative to the calling folder) that are still compiled on
# their own because a helper of theirs shares its name with another file's,
# or because their system headers clash with another file's.
# -DQUORVANE_UNITY_BATCH_SIZE=0 joins each library into one unit, which
# shows every such clash at once.
set(QUORVANE_UNITY_BATCH_SIZE 8 CACHE STRING "Files per unity batch of a library (0: the whole library)")
function(quorvane_unity target)
  cmake_parse_arguments(ARG "" "" "SKIP" ${ARGN})
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON
    UNITY_BUILD_BATCH_SIZE ${QUORVANE_UNITY_BATCH_SIZE})
  foreach(f ${ARG_SKIP})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${f})
      message(FATAL_ERROR "quorvane_unity(${target}): no file ${f} to skip")
    endif()
  endforeach()
  list(TRANSFORM ARG_SKIP PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(ARG_SKIP)
    set_source_files_properties(${ARG_SKIP} TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# quorvane_library(<name> [RECURSE] [PCH std|qtcore|qtwidgets]
#                  [UNITY_SKIP <files...>] LINK <libs...>)
# Every .cpp/.h below src/<name> belongs to the library; new files are
# picked up without editing any CMake file. PCH names the precompiled
# header set that fits what the library may include (std by default);
# UNITY_SKIP is quorvane_unity()'s SKIP.
function(quorvane_library name)
  cmake_parse_arguments(ARG "RECURSE" "PCH" "LINK;UNITY_SKIP" ${ARGN})
  if(NOT ARG_PCH)
    set(ARG_PCH std)
  endif()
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
    quorvane_precompile(${name} ${ARG_PCH})
    quorvane_unity(${name} SKIP ${ARG_UNITY_SKIP})
  else()
    # Header-only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# quorvane_tests(LINK <libs...> [MAIN gtest|qtcore|qtgui]
#                [LEAKS_NOT_OURS <pattern...>])
# Every *_test.cpp in the calling folder is compiled into one test program,
# <folder>_tests: a new test file needs no CMake edit. Each test case is its
# own CTest entry, <folder>.<Suite>.<Case>, run in a process of its own, so
# cases that change the environment, the locale or other process-wide state
# cannot leak into one another. LEAKS_NOT_OURS names the LeakSanitizer
# suppressions (leak:<pattern>) the program needs for memory that system
# libraries keep for the life of the process. The program's target name is
# returned in QUORVANE_TESTS_TARGET for folder-specific settings.
function(quorvane_tests)
  cmake_parse_arguments(ARG "" "MAIN" "LINK;LEAKS_NOT_OURS" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN gtest)
  endif()
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(target ${folder}_tests)
  if(ARG_LEAKS_NOT_OURS)
    set(suppressions "")
    foreach(pattern ${ARG_LEAKS_NOT_OURS})
      string(APPEND suppressions "leak:${pattern}\\n")
    endforeach()
    set(lsan ${CMAKE_CURRENT_BINARY_DIR}/${target}_leaks_not_ours.cpp)
    file(CONFIGURE OUTPUT ${lsan} @ONLY CONTENT [[
// Generated by quorvane_tests(): LeakSanitizer suppressions for memory that
// system libraries keep for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "@suppressions@";
}
]])
    list(APPEND srcs ${lsan})
  endif()
  add_executable(${target} ${srcs})
  target_compile_options(${target} PRIVATE ${QUORVANE_WARNINGS} ${QUORVANE_TEST_FLAGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  if(ARG_MAIN STREQUAL "gtest")
    target_link_libraries(${target} PRIVATE ${ARG_LINK} GTest::gmock GTest::gtest_main)
    quorvane_precompile(${target} std gtest)
  elseif(ARG_MAIN STREQUAL "qtcore")
    target_link_libraries(${target} PRIVATE ${ARG_LINK} quorvane_qtcore_test_main GTest::gmock)
    quorvane_precompile(${target} qtcore gtest)
  else()
    target_link_libraries(${target} PRIVATE ${ARG_LINK} quorvane_qtgui_test_main GTest::gmock)
    quorvane_precompile(${target} qtwidgets gtest)
  endif()
  quorvane_discover_tests(${target} ${folder})
  set(QUORVANE_TESTS_TARGET ${target} PARENT_SCOPE)
endfunction()

# quorvane_discover_tests(<target> <prefix>)
# Lists the program's cases when CTest starts (not at build time, so a
# build never runs a freshly linked program) and gives every case the
# tests' environment and time limit. Cases whose suite ends in "OnX11" run
# only as the child of their Xvfb parent case, which starts them itself.
function(quorvane_discover_tests target prefix)
  gtest_discover_tests(${target}
    TEST_PREFIX "${prefix}."
    TEST_FILTER "-*OnX11*"
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300)
  # gtest_discover_tests splits a list-valued ENVIRONMENT into separate
  # words, so the environment is set by a file of our own that CTest reads
  # after the discovered cases.
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
  file(WRITE ${env_file}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT\n"
    "    \"QT_QPA_PLATFORM=offscreen;TZ=UTC;QUORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()

# quorvane_fuzz_targets(LINK <libs...>)
# Every *_fuzz.cpp in the calling folder defines LLVMFuzzerTestOneInput.
# Normal builds link all of them into one replay program, fuzz_replay, each
# renamed after its file, and run each checked-in corpus (corpus/<stem>/) as
# the test fuzz_replay_<stem>; in the fuzz build each also becomes a real
# libFuzzer program <stem>_libfuzzer, and the target quorvane_fuzzers builds
# all of them.
function(quorvane_fuzz_targets)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB targets CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fuzz.cpp)
  set(renamed "")
  set(declarations "")
  set(entries "")
  foreach(src ${targets})
    get_filename_component(stem ${src} NAME_WE)
    set(wrapper ${CMAKE_CURRENT_BINARY_DIR}/replay/${stem}.cpp)
    file(CONFIGURE OUTPUT ${wrapper} CONTENT
      "#define LLVMFuzzerTestOneInput quorvane_fuzz_${stem}\n#include \"${src}\"\n")
    list(APPEND renamed ${wrapper})
    string(APPEND declarations
      "extern \"C\" int quorvane_fuzz_${stem}(const uint8_t* data, size_t size);\n")
    string(APPEND entries "        {\"${stem}\", quorvane_fuzz_${stem}},\n")
    add_test(NAME fuzz_replay_${stem}
             COMMAND fuzz_replay ${stem} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${stem})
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
  set(table ${CMAKE_CURRENT_BINARY_DIR}/replay/fuzz_targets.cpp)
  file(CONFIGURE OUTPUT ${table} @ONLY CONTENT [[
// Generated by quorvane_fuzz_targets(): the targets fuzz_replay can run.
#include "FuzzTargets.h"

@declarations@
const std::vector<FuzzTarget>& fuzzTargets()
{
    static const std::vector<FuzzTarget> targets{
@entries@    };
    return targets;
}
]])
  add_executable(fuzz_replay ${renamed} ${table} ${CMAKE_CURRENT_SOURCE_DIR}/replay_main.cpp)
  target_compile_options(fuzz_replay PRIVATE ${QUORVANE_WARNINGS} ${QUORVANE_TEST_FLAGS})
  target_include_directories(fuzz_replay PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(fuzz_replay PRIVATE ${ARG_LINK})
endfunction()
