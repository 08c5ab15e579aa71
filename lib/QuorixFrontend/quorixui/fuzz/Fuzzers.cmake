# Fuzz target of the four settings files read at start-up. Built with Clang it is a libFuzzer
# program; with another compiler the mods' replay driver runs its seeds and seeded mutations of
# them. The option store and the option readers are compiled into it with AddressSanitizer and
# UBSan; CTest runs it for a bounded time (QUORIXUI_CONFIG_FUZZ_SECONDS with libFuzzer,
# QUORIXUI_CONFIG_FUZZ_RUNS inputs with the driver).
if(NOT QUORIX_BUILD_TESTS OR QUORIX_SANITIZER STREQUAL "thread")
    return()
endif()
set(QUORIXUI_CONFIG_FUZZ_SECONDS 20 CACHE STRING "Seconds the settings-file libFuzzer target runs under CTest")
set(QUORIXUI_CONFIG_FUZZ_RUNS 1500 CACHE STRING "Inputs the settings-file replay driver runs under CTest")

set(QUORIXUI_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(QUORIXUI_FUZZ_CONFIG_DIR ${QUORIXUI_FUZZ_DIR}/../../../V64ErovodAzavora/libquorix/src/config)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(QUORIXUI_FUZZ_COMPILE_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
    set(QUORIXUI_FUZZ_LINK_FLAGS -fsanitize=fuzzer,address,undefined)
else()
    set(QUORIXUI_FUZZ_COMPILE_FLAGS -O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    set(QUORIXUI_FUZZ_LINK_FLAGS -fsanitize=address,undefined)
endif()

# The store and the option readers are compiled here with the sanitizers; they stand in for the
# library's own copies, which the linker then leaves out.
add_executable(quorixui_config_stores_fuzz
    ${QUORIXUI_FUZZ_DIR}/config_stores_fuzz.cpp
    ${QUORIXUI_FUZZ_CONFIG_DIR}/src/schema.cpp
    ${QUORIXUI_FUZZ_CONFIG_DIR}/src/config.cpp
    ${QUORIXUI_FUZZ_CONFIG_DIR}/src/config_files.cpp
    ${QUORIXUI_FUZZ_DIR}/../src/menus/option_values.cpp)
target_include_directories(quorixui_config_stores_fuzz PRIVATE ${QUORIXUI_FUZZ_DIR}/../src)
target_compile_options(quorixui_config_stores_fuzz PRIVATE ${QUORIXUI_FUZZ_COMPILE_FLAGS})
target_link_options(quorixui_config_stores_fuzz PRIVATE ${QUORIXUI_FUZZ_LINK_FLAGS})
target_link_libraries(quorixui_config_stores_fuzz PRIVATE quorixui quorix_fuzz_main)
# Its sources share the JSON library's headers: compiled in checked unity batches, they parse them once.
set_target_properties(quorixui_config_stores_fuzz PROPERTIES QUORIX_UNITY ON)
set(QUORIXUI_FUZZ_KEPT_CORPUS ${QUORIXUI_FUZZ_DIR}/corpus/config_stores)
quorix_register_fuzz_target(quorixui_config_stores_fuzz ${QUORIXUI_FUZZ_KEPT_CORPUS})
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(QUORIXUI_FUZZ_CORPUS ${CMAKE_CURRENT_BINARY_DIR}/quorixui_config_stores_fuzz_corpus)
    add_test(NAME quorixui_config_stores_fuzz
        COMMAND quorixui_config_stores_fuzz ${QUORIXUI_FUZZ_CORPUS} -max_total_time=${QUORIXUI_CONFIG_FUZZ_SECONDS}
                -seed=1 -rss_limit_mb=2048)
    set_tests_properties(quorixui_config_stores_fuzz PROPERTIES ENVIRONMENT QUORIX_FUZZ_SEED_DIR=${QUORIXUI_FUZZ_CORPUS})
else()
    add_test(NAME quorixui_config_stores_fuzz
        COMMAND quorixui_config_stores_fuzz ${QUORIXUI_CONFIG_FUZZ_RUNS} ${QUORIXUI_FUZZ_KEPT_CORPUS})
endif()
set_tests_properties(quorixui_config_stores_fuzz PROPERTIES TIMEOUT 300)
