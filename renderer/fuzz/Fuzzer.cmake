# Builds the display-list fuzz target with Clang (libFuzzer needs it) when Clang is installed,
# and registers a bounded run of it as a test. Without Clang the deterministic stress test in
# prism_tests covers the same harness.
if(NOT QUORIX_BUILD_TESTS)
    return()
endif()
find_program(PRISM_FUZZ_CLANGXX NAMES clang++ clang++-14)
if(NOT PRISM_FUZZ_CLANGXX)
    message(STATUS "prism: clang++ not found, the display-list fuzz target is not built")
    return()
endif()
set(PRISM_FUZZ_RUNS 20000 CACHE STRING "Inputs the display-list fuzz target runs at most under CTest")
set(PRISM_FUZZ_SECONDS 30 CACHE STRING "Seconds the display-list fuzz target runs at most under CTest")

include(ExternalProject)
set(prism_fuzz_dir ${CMAKE_CURRENT_BINARY_DIR}/display_list_fuzzer)
ExternalProject_Add(prism_display_list_fuzzer
    SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    BINARY_DIR ${prism_fuzz_dir}
    CMAKE_ARGS
        -DCMAKE_CXX_COMPILER=${PRISM_FUZZ_CLANGXX}
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
        -DPRISM_DIR=${CMAKE_CURRENT_SOURCE_DIR}
        -DPLATFORM_DIR=${PROJECT_SOURCE_DIR}/platform
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> -j 2
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
)

set(prism_fuzz_corpus ${prism_fuzz_dir}/corpus)
file(MAKE_DIRECTORY ${prism_fuzz_corpus})
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds/ DESTINATION ${prism_fuzz_corpus})
add_test(NAME prism_display_list_fuzz
    COMMAND ${prism_fuzz_dir}/prism_display_list_fuzzer ${prism_fuzz_corpus} -runs=${PRISM_FUZZ_RUNS} -max_total_time=${PRISM_FUZZ_SECONDS} -seed=1
            -max_len=4096 -timeout=10 -rss_limit_mb=2048)
set_tests_properties(prism_display_list_fuzz PROPERTIES TIMEOUT 600)
