# Build helpers shared by every component.

set(HANDHELD_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(HANDHELD_WERROR)
  list(APPEND HANDHELD_WARNINGS -Werror)
endif()
if(HANDHELD_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# The fuzz build instruments everything it compiles (the libraries under
# test as well as the harnesses) for coverage guidance and the sanitizers;
# only the fuzz targets link libFuzzer itself.
if(HANDHELD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Applies the project's warning set to a target.
function(handheld_warnings target)
  target_compile_options(${target} PRIVATE ${HANDHELD_WARNINGS})
endfunction()

# A static library compiled into deliverables: position-independent, with
# hidden visibility so that nothing of it is exported from the module that
# links it.
#   handheld_static(<target> SOURCES ...)
function(handheld_static target)
  cmake_parse_arguments(S "" "" "SOURCES" ${ARGN})
  add_library(${target} STATIC ${S_SOURCES})
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  handheld_warnings(${target})
endfunction()

# Adds the component's sub-folders that hold CMake lists (tests, bench, fuzz).
# A listed folder must exist: a renamed one stops the configure instead of
# silently dropping its tests.
#   handheld_subdirs(<folder> ...)
function(handheld_subdirs)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt is missing")
    endif()
    add_subdirectory(${dir})
  endforeach()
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
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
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

# Resources. A module's resource script (.rc) is compiled by llvm-rc into
# "<module>.res" in the bin folder, beside the module's library, where the
# host's loader reads it. String tables hold terminators (/N), as the
# resource loader's pointer form needs. Scripts see host/include (windows.h,
# newres.h) and their own folder.
find_program(HANDHELD_LLVM_RC NAMES llvm-rc llvm-rc-14 llvm-rc-15 llvm-rc-16 llvm-rc-17 llvm-rc-18 REQUIRED)

# Compiles `rc_file` to ${CMAKE_BINARY_DIR}/bin/<name>.res and returns the
# path in `out_var`. Files the script names (bitmaps, icons, headers) go in
# DEPENDS; every file in the script's own folder is a dependency already.
function(_handheld_compile_resources out_var name rc_file)
  cmake_parse_arguments(R "" "" "DEPENDS;INCLUDES" ${ARGN})
  get_filename_component(_rc ${rc_file} ABSOLUTE)
  get_filename_component(_rc_dir ${_rc} DIRECTORY)
  get_filename_component(_rc_name ${_rc} NAME)
  file(GLOB _beside CONFIGURE_DEPENDS ${_rc_dir}/*)
  set(_res ${CMAKE_BINARY_DIR}/bin/${name}.res)
  set(_includes /I ${PROJECT_SOURCE_DIR}/host/include /I ${_rc_dir})
  foreach(_dir IN LISTS R_INCLUDES)
    list(APPEND _includes /I ${_dir})
  endforeach()
  add_custom_command(OUTPUT ${_res}
    # The script is named relative to its folder: llvm-rc reads a bare
    # absolute path such as "/check/..." as a "/c" option.
    COMMAND ${HANDHELD_LLVM_RC} /N ${_includes} /FO ${_res} ${_rc_name}
    DEPENDS ${_rc} ${_beside} ${R_DEPENDS}
    WORKING_DIRECTORY ${_rc_dir}
    COMMENT "Compiling resources ${name}.res"
    VERBATIM)
  set(${out_var} ${_res} PARENT_SCOPE)
endfunction()

# Gives a module (handheld_module target) its resources from a script.
#   handheld_add_resources(<target> <file.rc> [DEPENDS files...] [INCLUDES dirs...])
function(handheld_add_resources target rc_file)
  get_target_property(_name ${target} OUTPUT_NAME)
  if(NOT _name)
    set(_name ${target})
  endif()
  _handheld_compile_resources(_res ${_name} ${rc_file} ${ARGN})
  add_custom_target(${target}_resources DEPENDS ${_res})
  add_dependencies(${target} ${target}_resources)
endfunction()

# A resource-only library ("PeerviewRes.dll"): the compiled script alone,
# loaded by LoadLibrary(Ex)W under the library's device name.
#   handheld_resource_library(<target> OUTPUT_NAME <PeerviewRes> RC <file.rc> [DEPENDS ...] [INCLUDES ...])
function(handheld_resource_library target)
  cmake_parse_arguments(L "" "OUTPUT_NAME;RC" "DEPENDS;INCLUDES" ${ARGN})
  if(NOT L_OUTPUT_NAME)
    set(L_OUTPUT_NAME ${target})
  endif()
  _handheld_compile_resources(_res ${L_OUTPUT_NAME} ${L_RC} DEPENDS ${L_DEPENDS} INCLUDES ${L_INCLUDES})
  add_custom_target(${target} ALL DEPENDS ${_res})
endfunction()
