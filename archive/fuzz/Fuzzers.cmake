# The zip reader and the test zip writer compiled with AddressSanitizer and UBSan
# (quorix_archive_sanitized), for every fuzz program that reads archives, and the zip reader's own
# fuzz target. With Clang it is a libFuzzer program (scripts/fuzz builds it so in build-fuzz/);
# with another compiler the shared replay driver runs its seeds, its corpus folder fuzz/corpus/zip
# and seeded mutations of them. Its runs are bounded by the same settings as the mod system's
# targets (QUORIX_FUZZ_SECONDS with libFuzzer, QUORIX_FUZZ_RUNS inputs with the driver).
set(QUORIX_FUZZ_SECONDS 20 CACHE STRING "Seconds each libFuzzer target runs under CTest")
set(QUORIX_FUZZ_RUNS 20000 CACHE STRING "Inputs each replay-driver fuzz target runs under CTest")
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(QUORIX_ARCHIVE_FUZZ_COMPILE_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
    set(QUORIX_ARCHIVE_FUZZ_LINK_FLAGS -fsanitize=fuzzer,address,undefined)
else()
    set(QUORIX_ARCHIVE_FUZZ_COMPILE_FLAGS -O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    set(QUORIX_ARCHIVE_FUZZ_LINK_FLAGS -fsanitize=address,undefined)
endif()

add_library(quorix_archive_sanitized STATIC src/zip_reader.cpp testing/src/zip_writer.cpp)
target_include_directories(quorix_archive_sanitized PUBLIC include testing/include)
target_compile_options(quorix_archive_sanitized PRIVATE ${QUORIX_ARCHIVE_FUZZ_COMPILE_FLAGS})
target_link_libraries(quorix_archive_sanitized PUBLIC PkgConfig::LIBZIP ZLIB::ZLIB ${QUORIX_ARCHIVE_ZSTD})

# The replay driver (quorix_fuzz_main) does not mix with ThreadSanitizer and is not made there.
if(QUORIX_SANITIZER STREQUAL "thread")
    return()
endif()
set(fuzz_target quorix_archive_fuzz_zip)
add_executable(${fuzz_target} fuzz/zip_fuzz.cpp)
target_link_libraries(${fuzz_target} PRIVATE quorix_archive_sanitized quorix_fuzz_main)
target_compile_options(${fuzz_target} PRIVATE ${QUORIX_ARCHIVE_FUZZ_COMPILE_FLAGS})
target_link_options(${fuzz_target} PRIVATE ${QUORIX_ARCHIVE_FUZZ_LINK_FLAGS})
set(kept_corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/zip)
quorix_register_fuzz_target(${fuzz_target} ${kept_corpus})
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(fuzz_corpus ${CMAKE_CURRENT_BINARY_DIR}/${fuzz_target}_corpus)
    set(fuzz_kept "")
    if(EXISTS ${kept_corpus}) # libFuzzer refuses a corpus folder that is not there
        set(fuzz_kept ${kept_corpus})
    endif()
    add_test(NAME ${fuzz_target}
        COMMAND ${fuzz_target} ${fuzz_corpus} ${fuzz_kept} -max_total_time=${QUORIX_FUZZ_SECONDS} -seed=1 -rss_limit_mb=2048)
    set_tests_properties(${fuzz_target} PROPERTIES ENVIRONMENT QUORIX_FUZZ_SEED_DIR=${fuzz_corpus})
else()
    add_test(NAME ${fuzz_target} COMMAND ${fuzz_target} ${QUORIX_FUZZ_RUNS} ${kept_corpus})
endif()
set_tests_properties(${fuzz_target} PROPERTIES TIMEOUT 300)
