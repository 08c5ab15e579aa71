# Fuzz targets for the pack database reader, the ".prz" reader, the DDS decoder and the low-mip
# cache reader. With Clang they are libFuzzer programs; otherwise the shared replay driver runs
# their seeds and seeded mutations. Both run under AddressSanitizer and UBSan, bounded by
# PRISM_TEXTURES_FUZZ_SECONDS (libFuzzer) or PRISM_TEXTURES_FUZZ_RUNS (driver).
if(NOT QUORIX_BUILD_TESTS)
    return()
endif()
set(PRISM_TEXTURES_FUZZ_SECONDS 8 CACHE STRING "Seconds each libFuzzer texture target runs under CTest")
set(PRISM_TEXTURES_FUZZ_RUNS 4000 CACHE STRING "Inputs each replay-driver texture target runs under CTest")

# The sources the fuzz programs read their inputs with (the pack database, the pack file systems
# and the DDS and low-mip cache layouts) are compiled once with the sanitizers and shared by every
# fuzz program. The rest of the texture layer (the manager, the cache and its threads, the map, the
# uploads) runs on no fuzz input: it is not compiled again for them.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(PRISM_TEXTURES_FUZZ_COMPILE_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
    set(PRISM_TEXTURES_FUZZ_LINK_FLAGS -fsanitize=fuzzer,address,undefined)
else()
    set(PRISM_TEXTURES_FUZZ_COMPILE_FLAGS -O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    set(PRISM_TEXTURES_FUZZ_LINK_FLAGS -fsanitize=address,undefined)
endif()
set(PRISM_TEXTURES_FUZZED_SOURCES src/replacement_database.cpp src/file_system.cpp src/texture_decoding.cpp)
list(TRANSFORM PRISM_TEXTURES_FUZZED_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
# The zip reader and the test zip writer come compiled the same way from the archive library.
add_library(prism_textures_sanitized STATIC ${PRISM_TEXTURES_FUZZED_SOURCES})
target_include_directories(prism_textures_sanitized PUBLIC include fuzz tests)
target_compile_options(prism_textures_sanitized PRIVATE ${PRISM_TEXTURES_FUZZ_COMPILE_FLAGS})
target_link_libraries(prism_textures_sanitized PUBLIC prism prism_gpu facet quorix_archive_sanitized
    nlohmann_json::nlohmann_json xxhash::xxhash ZLIB::ZLIB ${PRISM_TEXTURES_ZSTD})

foreach(fuzz_name database prz dds low_mip_cache)
    set(fuzz_target prism_textures_fuzz_${fuzz_name})
    add_executable(${fuzz_target} fuzz/${fuzz_name}_fuzz.cpp)
    target_link_libraries(${fuzz_target} PRIVATE prism_textures_sanitized)
    target_compile_options(${fuzz_target} PRIVATE ${PRISM_TEXTURES_FUZZ_COMPILE_FLAGS})
    target_link_options(${fuzz_target} PRIVATE ${PRISM_TEXTURES_FUZZ_LINK_FLAGS})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        add_test(NAME ${fuzz_target}
            COMMAND ${fuzz_target} -max_total_time=${PRISM_TEXTURES_FUZZ_SECONDS} -seed=1 -rss_limit_mb=2048)
    else()
        target_link_libraries(${fuzz_target} PRIVATE quorix_fuzz_main)
        # The ".prz" target writes each input to a file, so it runs a quarter of the inputs.
        set(fuzz_runs ${PRISM_TEXTURES_FUZZ_RUNS})
        if(fuzz_name STREQUAL "prz")
            math(EXPR fuzz_runs "${PRISM_TEXTURES_FUZZ_RUNS} / 4")
        endif()
        add_test(NAME ${fuzz_target} COMMAND ${fuzz_target} ${fuzz_runs})
    endif()
    set_tests_properties(${fuzz_target} PROPERTIES TIMEOUT 120)
endforeach()
