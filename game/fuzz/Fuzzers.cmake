# Fuzz target of the asset files: the look-up, the load and the LZSS unpacker on arbitrary tables,
# file numbers and packed streams. Built with Clang it is a libFuzzer program; with another
# compiler the mods' replay driver runs its seeds, the kept corpus (crash inputs kept with their
# fixes) and seeded mutations of them. The asset and heap routines are compiled into it with
# AddressSanitizer and UBSan, standing in for the library's copies; CTest runs it for a bounded
# time (TVN2_ASSET_FUZZ_SECONDS with libFuzzer, TVN2_ASSET_FUZZ_RUNS inputs with the driver).
if(NOT QUORIX_BUILD_TESTS OR QUORIX_SANITIZER)
    return()
endif()
set(TVN2_ASSET_FUZZ_SECONDS 10 CACHE STRING "Seconds the asset libFuzzer target runs under CTest")
set(TVN2_ASSET_FUZZ_RUNS 1500 CACHE STRING "Inputs the asset replay driver runs under CTest")

set(TVN2_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TVN2_FUZZ_MODS_FUZZ_DIR ${TVN2_FUZZ_DIR}/../../lib/V64ErovodAzavora/libquorix/src/mods/fuzz)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(TVN2_FUZZ_COMPILE_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
    set(TVN2_FUZZ_LINK_FLAGS -fsanitize=fuzzer,address,undefined)
    set(TVN2_FUZZ_MAIN ${TVN2_FUZZ_MODS_FUZZ_DIR}/libfuzzer_seeds.cpp)
else()
    set(TVN2_FUZZ_COMPILE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    set(TVN2_FUZZ_LINK_FLAGS -fsanitize=address,undefined)
    set(TVN2_FUZZ_MAIN ${TVN2_FUZZ_MODS_FUZZ_DIR}/fuzz_driver.cpp)
endif()

add_executable(tvn2_assets_fuzz
    ${TVN2_FUZZ_DIR}/asset_fuzz.cpp
    ${TVN2_FUZZ_MAIN}
    ${TVN2_FUZZ_DIR}/../section1/assets.cpp
    ${TVN2_FUZZ_DIR}/../section1/heap.cpp)
target_include_directories(tvn2_assets_fuzz PRIVATE ${TVN2_FUZZ_MODS_FUZZ_DIR})
target_compile_options(tvn2_assets_fuzz PRIVATE ${TVN2_FUZZ_COMPILE_FLAGS})
target_link_options(tvn2_assets_fuzz PRIVATE ${TVN2_FUZZ_LINK_FLAGS})
target_link_libraries(tvn2_assets_fuzz PRIVATE tvn2_game tvn2_test_support)
set(TVN2_ASSET_FUZZ_KEPT_CORPUS ${TVN2_FUZZ_DIR}/corpus/assets)
quorix_register_fuzz_target(tvn2_assets_fuzz ${TVN2_ASSET_FUZZ_KEPT_CORPUS})
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(TVN2_ASSET_FUZZ_CORPUS ${CMAKE_CURRENT_BINARY_DIR}/tvn2_assets_fuzz_corpus)
    set(TVN2_ASSET_FUZZ_KEPT "")
    if(EXISTS ${TVN2_ASSET_FUZZ_KEPT_CORPUS}) # libFuzzer refuses a corpus folder that is not there
        set(TVN2_ASSET_FUZZ_KEPT ${TVN2_ASSET_FUZZ_KEPT_CORPUS})
    endif()
    add_test(NAME tvn2_assets_fuzz
        COMMAND tvn2_assets_fuzz ${TVN2_ASSET_FUZZ_CORPUS} ${TVN2_ASSET_FUZZ_KEPT}
                -max_total_time=${TVN2_ASSET_FUZZ_SECONDS} -seed=1 -rss_limit_mb=2048)
    set_tests_properties(tvn2_assets_fuzz PROPERTIES ENVIRONMENT QUORIX_FUZZ_SEED_DIR=${TVN2_ASSET_FUZZ_CORPUS})
else()
    add_test(NAME tvn2_assets_fuzz COMMAND tvn2_assets_fuzz ${TVN2_ASSET_FUZZ_RUNS} ${TVN2_ASSET_FUZZ_KEPT_CORPUS})
endif()
set_tests_properties(tvn2_assets_fuzz PROPERTIES TIMEOUT 300)

# Fuzz target of the Controller Pak file system: arbitrary 32 KiB pak images mounted, checked and
# read through the game's SDK routines on the runtime's pak image. The SDK's serial and pak
# sources are compiled into it with the sanitizers, standing in for the library's copies; CTest
# runs it for a bounded time (TVN2_PAK_FUZZ_SECONDS with libFuzzer, TVN2_PAK_FUZZ_RUNS inputs with
# the driver).
set(TVN2_PAK_FUZZ_SECONDS 10 CACHE STRING "Seconds the pak libFuzzer target runs under CTest")
set(TVN2_PAK_FUZZ_RUNS 400 CACHE STRING "Inputs the pak replay driver runs under CTest")
add_executable(tvn2_pak_fuzz
    ${TVN2_FUZZ_DIR}/pak_fuzz.cpp
    ${TVN2_FUZZ_MAIN}
    ${TVN2_FUZZ_DIR}/../section1/sdk_si.cpp
    ${TVN2_FUZZ_DIR}/../section1/sdk_pak_block.cpp
    ${TVN2_FUZZ_DIR}/../section1/sdk_pak_volume.cpp
    ${TVN2_FUZZ_DIR}/../section1/sdk_pak_files.cpp
    ${TVN2_FUZZ_DIR}/../section1/sdk_pak_check.cpp
    ${TVN2_FUZZ_DIR}/../section1/sdk_kernel.cpp)
target_include_directories(tvn2_pak_fuzz PRIVATE ${TVN2_FUZZ_MODS_FUZZ_DIR})
target_compile_options(tvn2_pak_fuzz PRIVATE ${TVN2_FUZZ_COMPILE_FLAGS})
target_link_options(tvn2_pak_fuzz PRIVATE ${TVN2_FUZZ_LINK_FLAGS})
target_link_libraries(tvn2_pak_fuzz PRIVATE tvn2_game)
set(TVN2_PAK_FUZZ_KEPT_CORPUS ${TVN2_FUZZ_DIR}/corpus/pak)
quorix_register_fuzz_target(tvn2_pak_fuzz ${TVN2_PAK_FUZZ_KEPT_CORPUS})
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(TVN2_PAK_FUZZ_CORPUS ${CMAKE_CURRENT_BINARY_DIR}/tvn2_pak_fuzz_corpus)
    set(TVN2_PAK_FUZZ_KEPT "")
    if(EXISTS ${TVN2_PAK_FUZZ_KEPT_CORPUS}) # libFuzzer refuses a corpus folder that is not there
        set(TVN2_PAK_FUZZ_KEPT ${TVN2_PAK_FUZZ_KEPT_CORPUS})
    endif()
    add_test(NAME tvn2_pak_fuzz
        COMMAND tvn2_pak_fuzz ${TVN2_PAK_FUZZ_CORPUS} ${TVN2_PAK_FUZZ_KEPT}
                -max_total_time=${TVN2_PAK_FUZZ_SECONDS} -seed=1 -rss_limit_mb=2048 -max_len=32768)
    set_tests_properties(tvn2_pak_fuzz PROPERTIES ENVIRONMENT QUORIX_FUZZ_SEED_DIR=${TVN2_PAK_FUZZ_CORPUS})
else()
    add_test(NAME tvn2_pak_fuzz COMMAND tvn2_pak_fuzz ${TVN2_PAK_FUZZ_RUNS} ${TVN2_PAK_FUZZ_KEPT_CORPUS})
endif()
set_tests_properties(tvn2_pak_fuzz PROPERTIES TIMEOUT 300)

# Fuzz target of the sound driver: arbitrary sound tables, wave banks, sequence headers and
# streams registered and started, then a bounded number of frames of the synthesizer's frame
# builder with the driver as its client; each command list must stay within its buffer. The
# driver's and the synthesizer's sources are compiled into it with the sanitizers, standing in for
# the library's copies; CTest runs it for a bounded time (TVN2_SOUND_FUZZ_SECONDS with libFuzzer,
# TVN2_SOUND_FUZZ_RUNS inputs with the driver).
set(TVN2_SOUND_FUZZ_SECONDS 10 CACHE STRING "Seconds the sound libFuzzer target runs under CTest")
set(TVN2_SOUND_FUZZ_RUNS 300 CACHE STRING "Inputs the sound replay driver runs under CTest")
set(TVN2_SOUND_FUZZ_SOURCES)
foreach(source sound_driver sound_update sound_channels sequence_commands audio_dma audio_effects audio_frame
               audio_library audio_manager audio_synth audio_voices)
    list(APPEND TVN2_SOUND_FUZZ_SOURCES ${TVN2_FUZZ_DIR}/../section1/${source}.cpp)
endforeach()
add_executable(tvn2_sound_fuzz ${TVN2_FUZZ_DIR}/sound_fuzz.cpp ${TVN2_FUZZ_MAIN} ${TVN2_SOUND_FUZZ_SOURCES})
target_include_directories(tvn2_sound_fuzz PRIVATE ${TVN2_FUZZ_MODS_FUZZ_DIR})
target_compile_options(tvn2_sound_fuzz PRIVATE ${TVN2_FUZZ_COMPILE_FLAGS})
target_link_options(tvn2_sound_fuzz PRIVATE ${TVN2_FUZZ_LINK_FLAGS})
target_link_libraries(tvn2_sound_fuzz PRIVATE tvn2_game tvn2_test_support)
set(TVN2_SOUND_FUZZ_KEPT_CORPUS ${TVN2_FUZZ_DIR}/corpus/sound)
quorix_register_fuzz_target(tvn2_sound_fuzz ${TVN2_SOUND_FUZZ_KEPT_CORPUS})
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(TVN2_SOUND_FUZZ_CORPUS ${CMAKE_CURRENT_BINARY_DIR}/tvn2_sound_fuzz_corpus)
    set(TVN2_SOUND_FUZZ_KEPT "")
    if(EXISTS ${TVN2_SOUND_FUZZ_KEPT_CORPUS}) # libFuzzer refuses a corpus folder that is not there
        set(TVN2_SOUND_FUZZ_KEPT ${TVN2_SOUND_FUZZ_KEPT_CORPUS})
    endif()
    add_test(NAME tvn2_sound_fuzz
        COMMAND tvn2_sound_fuzz ${TVN2_SOUND_FUZZ_CORPUS} ${TVN2_SOUND_FUZZ_KEPT}
                -max_total_time=${TVN2_SOUND_FUZZ_SECONDS} -seed=1 -rss_limit_mb=2048 -max_len=12300)
    set_tests_properties(tvn2_sound_fuzz PROPERTIES ENVIRONMENT QUORIX_FUZZ_SEED_DIR=${TVN2_SOUND_FUZZ_CORPUS})
else()
    add_test(NAME tvn2_sound_fuzz COMMAND tvn2_sound_fuzz ${TVN2_SOUND_FUZZ_RUNS} ${TVN2_SOUND_FUZZ_KEPT_CORPUS})
endif()
set_tests_properties(tvn2_sound_fuzz PROPERTIES TIMEOUT 300)
