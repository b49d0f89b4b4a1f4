# Shared build rules. Every folder under src/ that is a library calls
# vexo_library(); every folder under tests/ calls vexo_test().

set(VEXO_WARNINGS -Wall -Wextra -Werror)

# The sanitizers and the fuzzer's coverage, for all code that is built here:
# our own and the code generated from our definitions alike.
add_library(vexo_instrumentation INTERFACE)
if(VEXO_SANITIZE)
  target_compile_options(vexo_instrumentation INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                        -fno-sanitize-recover=undefined)
  target_link_options(vexo_instrumentation INTERFACE -fsanitize=address,undefined)
endif()
if(VEXO_FUZZ)
  # clang 14 leaves sized deallocation off unless asked, and the block stores use it.
  # Undefined behaviour stops the run, so that the fuzzer counts it as a finding.
  target_compile_options(vexo_instrumentation INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                                        -fsized-deallocation -fno-sanitize-recover=undefined)
  target_link_options(vexo_instrumentation INTERFACE -fsanitize=address,undefined)
endif()

add_library(vexo_options INTERFACE)
target_compile_options(vexo_options INTERFACE ${VEXO_WARNINGS})
target_include_directories(vexo_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vexo_options INTERFACE vexo_instrumentation)

# vexo_library(NAME [DEPENDS targets...])
# Builds every .cc file of the calling folder and its subfolders into the
# static library vexo_NAME, with the alias vexo::NAME.
function(vexo_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  add_library(vexo_${name} STATIC ${sources})
  add_library(vexo::${name} ALIAS vexo_${name})
  target_link_libraries(vexo_${name} PUBLIC vexo_options ${ARG_DEPENDS})
endfunction()

# vexo_test(NAME DEPENDS targets...)
# Builds every *_test.cc of the calling folder into one GoogleTest program
# and registers its tests with ctest.
function(vexo_test name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE vexo_options vexo::test_support ${ARG_DEPENDS}
                                              GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "VEXO_TEST_TOOLS=${PROJECT_SOURCE_DIR}")
endfunction()

# vexo_fuzzer(NAME SOURCE DEPENDS targets...)
# With VEXO_FUZZ a libFuzzer program; otherwise the same target linked with a
# small driver that replays the files named on its command line, so that every
# fuzz target compiles in each build and its corpus runs as a test.
function(vexo_fuzzer name source)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  # Sources beyond the first are compiled in: readers that no library holds.
  add_executable(fuzz_${name} ${source} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(fuzz_${name} PRIVATE vexo_options ${ARG_DEPENDS})
  if(VEXO_FUZZ)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(fuzz_${name} PRIVATE vexo_fuzz_replay)
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
    if(EXISTS ${corpus})
      add_test(NAME fuzz_${name}_corpus COMMAND fuzz_${name} ${corpus})
    endif()
  endif()
endfunction()
