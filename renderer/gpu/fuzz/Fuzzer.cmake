# Builds the SPIR-V optimizer fuzz target with Clang when Clang is installed, and registers a
# bounded run of it as a test. Without Clang the seeded stress test
# in prism_gpu_spirv_tests covers the same harness.
if(NOT QUORIX_BUILD_TESTS)
    return()
endif()
set(PRISM_GPU_FUZZ_SECONDS 12 CACHE STRING "Seconds the SPIR-V fuzz target runs at most under CTest")

quorix_add_clang_fuzzer(prism_spirv_fuzzer
    SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    CMAKE_ARGS -DPRISM_GPU_DIR=${CMAKE_CURRENT_SOURCE_DIR} -DGENERATED_DIR=${PRISM_GPU_SHADER_DIR}
    DEPENDS prism_gpu_generated prism_gpu_spirv_fixtures)
if(NOT prism_spirv_fuzzer_FOUND)
    return()
endif()
set(prism_gpu_fuzz_dir ${prism_spirv_fuzzer_BINARY_DIR})

# The corpus starts from the assembled fixtures.
set(prism_gpu_fuzz_corpus ${prism_gpu_fuzz_dir}/corpus)
add_custom_command(TARGET prism_spirv_fuzzer POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${prism_gpu_fuzz_corpus}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PRISM_GPU_FIXTURE_DIR} ${prism_gpu_fuzz_corpus}
    VERBATIM)
# The optimizer's failure line for each refused input is dropped; crash reports still show.
add_test(NAME prism_gpu_spirv_fuzz
    COMMAND ${prism_gpu_fuzz_dir}/prism_spirv_fuzzer ${prism_gpu_fuzz_corpus} -max_total_time=${PRISM_GPU_FUZZ_SECONDS}
            -seed=1 -max_len=8192 -timeout=10 -rss_limit_mb=2048 -close_fd_mask=2)
set_tests_properties(prism_gpu_spirv_fuzz PROPERTIES TIMEOUT 120)
