# Fuzz targets for the manifest reader, the zip mod file handle, the BPS applier, the mod list reader,
# the loading of a mod's symbols into guest memory,
# opening a mod from memory and the installer's container step. Built with Clang they
# are libFuzzer programs (scripts/fuzz builds them so in build-fuzz/); with another compiler a
# replay driver runs built-in seeds, the target's corpus folder fuzz/corpus/<name> (every crash
# input found, kept with its fix) and seeded mutations of them. Both run under AddressSanitizer
# and UBSan, and CTest runs each for a bounded time (QUORIX_FUZZ_SECONDS with libFuzzer,
# QUORIX_FUZZ_RUNS inputs with the driver).
if(NOT QUORIX_BUILD_TESTS)
    return()
endif()
set(QUORIX_FUZZ_SECONDS 20 CACHE STRING "Seconds each libFuzzer target runs under CTest")
set(QUORIX_FUZZ_RUNS 20000 CACHE STRING "Inputs each replay-driver fuzz target runs under CTest")

# The mod sources are compiled once with the sanitizers and shared by every fuzz program. Fuzz
# code builds at -O1: under the sanitizers that compiles in about half the time of -O2.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(QUORIX_FUZZ_COMPILE_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
    set(QUORIX_FUZZ_LINK_FLAGS -fsanitize=fuzzer,address,undefined)
else()
    set(QUORIX_FUZZ_COMPILE_FLAGS -O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    set(QUORIX_FUZZ_LINK_FLAGS -fsanitize=address,undefined)
endif()
# Each links the shared replay driver (with libFuzzer, the seed writer): quorix_fuzz_main, in
# testing/fuzz_main.

add_library(quorix_mods_sanitized STATIC ${QUORIX_MODS_SOURCES})
target_include_directories(quorix_mods_sanitized PUBLIC include tests testing/include)
target_compile_options(quorix_mods_sanitized PRIVATE ${QUORIX_FUZZ_COMPILE_FLAGS})
target_link_libraries(quorix_mods_sanitized PUBLIC quorix quorix_config n64quorix quorix_archive_sanitized
    nlohmann_json::nlohmann_json Threads::Threads ZLIB::ZLIB)

foreach(fuzz_name manifest zip_mod_file bps mod_list open_mod container load_symbols)
    set(fuzz_target quorix_mods_fuzz_${fuzz_name})
    add_executable(${fuzz_target} fuzz/${fuzz_name}_fuzz.cpp)
    target_link_libraries(${fuzz_target} PRIVATE quorix_mods_sanitized quorix_fuzz_main)
    target_compile_options(${fuzz_target} PRIVATE ${QUORIX_FUZZ_COMPILE_FLAGS})
    target_link_options(${fuzz_target} PRIVATE ${QUORIX_FUZZ_LINK_FLAGS})
    set(kept_corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${fuzz_name})
    quorix_register_fuzz_target(${fuzz_target} ${kept_corpus})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        set(fuzz_corpus ${CMAKE_CURRENT_BINARY_DIR}/${fuzz_target}_corpus)
        set(fuzz_kept "")
        if(EXISTS ${kept_corpus}) # libFuzzer refuses a corpus folder that is not there
            set(fuzz_kept ${kept_corpus})
        endif()
        add_test(NAME ${fuzz_target}
            COMMAND ${fuzz_target} ${fuzz_corpus} ${fuzz_kept} -max_total_time=${QUORIX_FUZZ_SECONDS} -seed=1
                    -rss_limit_mb=2048)
        set_tests_properties(${fuzz_target} PROPERTIES ENVIRONMENT QUORIX_FUZZ_SEED_DIR=${fuzz_corpus})
    else()
        add_test(NAME ${fuzz_target} COMMAND ${fuzz_target} ${QUORIX_FUZZ_RUNS} ${kept_corpus})
    endif()
    set_tests_properties(${fuzz_target} PROPERTIES TIMEOUT 300)
endforeach()
