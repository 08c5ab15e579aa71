# Builds the display-list and preset fuzz targets with Clang when Clang is installed, and registers
# a bounded run of each as a test. Without Clang the deterministic stress tests in prism_tests
# cover the same harnesses.
if(NOT QUORIX_BUILD_TESTS)
    return()
endif()
set(PRISM_FUZZ_RUNS 20000 CACHE STRING "Inputs the display-list fuzz target runs at most under CTest")
set(PRISM_FUZZ_SECONDS 30 CACHE STRING "Seconds the display-list fuzz target runs at most under CTest")

quorix_add_clang_fuzzer(prism_display_list_fuzzer
    SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    CMAKE_ARGS -DPRISM_DIR=${CMAKE_CURRENT_SOURCE_DIR} -DPLATFORM_DIR=${PROJECT_SOURCE_DIR}/platform)
if(NOT prism_display_list_fuzzer_FOUND)
    return()
endif()
quorix_register_fuzz_target(prism_display_list_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds)

set(prism_fuzz_dir ${prism_display_list_fuzzer_BINARY_DIR})
# TMEM loads copy only the rows that survive, with word copies from any source alignment, and a
# frame's loads and draw calls have budgets: a unit past ten seconds under the sanitizers counts
# as a hang. The seed "tmem_overlapping_rows" is a list of loads whose rows overlap, once a slow
# unit, "tmem_load_budget" one whose loads fill the frame's budget twice, and "bg_strip_loads"
# backgrounds copied in thousands of one-row strips, whose loads fill the frame's count of loads.
# The seeds "slow_<reason>_<hash>" are units that took over a second under the sanitizers before
# the budgets were cut to what a console frame can hold; <reason> names what stops their frame.
set(prism_fuzz_corpus ${prism_fuzz_dir}/corpus)
file(MAKE_DIRECTORY ${prism_fuzz_corpus})
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds/ DESTINATION ${prism_fuzz_corpus})
add_test(NAME prism_display_list_fuzz
    COMMAND ${prism_fuzz_dir}/prism_display_list_fuzzer ${prism_fuzz_corpus} -runs=${PRISM_FUZZ_RUNS} -max_total_time=${PRISM_FUZZ_SECONDS} -seed=1
            -max_len=4096 -timeout=10 -rss_limit_mb=2048)
set_tests_properties(prism_display_list_fuzz PROPERTIES TIMEOUT 600)

# The kept units' cost over a one-byte input, each replayed by the fuzz program on its own (run by
# hand; prints the slowest and the target).
add_executable(prism_display_list_replay_bench ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/replay_benchmark.cpp)
target_compile_definitions(prism_display_list_replay_bench PRIVATE
    PRISM_FUZZ_PROGRAM="${prism_fuzz_dir}/prism_display_list_fuzzer"
    PRISM_FUZZ_CORPUS="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds")
add_dependencies(prism_display_list_replay_bench prism_display_list_fuzzer)

# Preset JSON: every reader through the guarded read, a bounded run from the seed texts.
set(PRISM_PRESET_FUZZ_SECONDS 20 CACHE STRING "Seconds the preset fuzz target runs at most under CTest")
set(prism_preset_corpus ${prism_fuzz_dir}/preset_corpus)
file(MAKE_DIRECTORY ${prism_preset_corpus})
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/preset_seeds/ DESTINATION ${prism_preset_corpus})
add_test(NAME prism_preset_fuzz
    COMMAND ${prism_fuzz_dir}/prism_preset_fuzzer ${prism_preset_corpus} -runs=${PRISM_FUZZ_RUNS}
            -max_total_time=${PRISM_PRESET_FUZZ_SECONDS} -seed=1 -max_len=2048 -timeout=10 -rss_limit_mb=2048)
set_tests_properties(prism_preset_fuzz PROPERTIES TIMEOUT 600)
