# Build helpers shared by every component.

set(HANDHELD_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(HANDHELD_WERROR)
  list(APPEND HANDHELD_WARNINGS -Werror)
endif()
if(HANDHELD_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Applies the project's warning set to a target.
function(handheld_warnings target)
  target_compile_options(${target} PRIVATE ${HANDHELD_WARNINGS})
endfunction()

# A deliverable of the handheld: a shared library named exactly as on the
# device (OUTPUT_NAME), with hidden visibility so that each module keeps its
# own globals as a DLL does; exports are marked __declspec(dllexport).
#   handheld_module(<target> OUTPUT_NAME <name> SOURCES ... [LIBS ...])
function(handheld_module target)
  cmake_parse_arguments(M "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${M_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(M_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${M_OUTPUT_NAME})
  endif()
  target_link_libraries(${target} PUBLIC handheld_host ${M_LIBS})
  handheld_warnings(${target})
endfunction()

# A GoogleTest executable; each test is registered with CTest under its
# suite name, so `ctest -R Bcsp` selects a component.
#   handheld_test(<target> SOURCES ... [LIBS ...])
function(handheld_test target)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE handheld_host handheld_testing ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  handheld_warnings(${target})
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()

# A fuzz target defining LLVMFuzzerTestOneInput. With HANDHELD_FUZZ (clang)
# it links libFuzzer; otherwise it links a small driver that replays the seed
# corpus and a bounded run of pseudo-random inputs, registered as a test
# named Fuzz.<target>.
#   handheld_fuzz(<target> SOURCES ... [LIBS ...] [CORPUS dir])
function(handheld_fuzz target)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${F_SOURCES})
  target_link_libraries(${target} PRIVATE ${F_LIBS})
  handheld_warnings(${target})
  if(HANDHELD_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    set(_corpus_dir "")
    if(F_CORPUS)
      set(_corpus_dir ${F_CORPUS})
    endif()
    set_property(GLOBAL APPEND PROPERTY HANDHELD_FUZZ_TARGETS "$<TARGET_FILE:${target}> ${_corpus_dir}")
    add_dependencies(all_fuzz_targets ${target})
  else()
    target_link_libraries(${target} PRIVATE handheld_fuzz_driver)
    set(_corpus "")
    if(F_CORPUS)
      set(_corpus ${F_CORPUS})
    endif()
    add_test(NAME Fuzz.${target} COMMAND ${target} ${_corpus})
    set_tests_properties(Fuzz.${target} PROPERTIES TIMEOUT 300)
  endif()
endfunction()

if(HANDHELD_FUZZ AND NOT TARGET all_fuzz_targets)
  add_custom_target(all_fuzz_targets)
endif()

# A Google Benchmark executable (not run as a test).
function(handheld_bench target)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT HANDHELD_BENCH)
    return()
  endif()
  add_executable(${target} ${B_SOURCES})
  target_link_libraries(${target} PRIVATE ${B_LIBS} benchmark::benchmark)
  handheld_warnings(${target})
endfunction()
