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

# Fuzz target of the model services: model, image, palette and overlay files through the part
# loader, the list builders, composition, mirror, sprites, meshes and releases (model_fuzz.cpp
# gives the input layout). Built and run as the asset target is.
set(TVN2_MODEL_FUZZ_SECONDS 10 CACHE STRING "Seconds the model libFuzzer target runs under CTest")
set(TVN2_MODEL_FUZZ_RUNS 1000 CACHE STRING "Inputs the model replay driver runs under CTest")
add_executable(tvn2_models_fuzz
    ${TVN2_FUZZ_DIR}/model_fuzz.cpp
    ${TVN2_FUZZ_MAIN}
    ${TVN2_FUZZ_DIR}/../section1/assets.cpp
    ${TVN2_FUZZ_DIR}/../section1/heap.cpp
    ${TVN2_FUZZ_DIR}/../section1/model_parts.cpp
    ${TVN2_FUZZ_DIR}/../section1/models.cpp
    ${TVN2_FUZZ_DIR}/../section1/texture_lists.cpp
    ${TVN2_FUZZ_DIR}/../section1/texture_compose.cpp
    ${TVN2_FUZZ_DIR}/../section1/sprites.cpp
    ${TVN2_FUZZ_DIR}/../section1/meshes.cpp
    ${TVN2_FUZZ_DIR}/../section1/pools.cpp
    ${TVN2_FUZZ_DIR}/../section1/scene_nodes.cpp)
target_include_directories(tvn2_models_fuzz PRIVATE ${TVN2_FUZZ_MODS_FUZZ_DIR})
target_compile_options(tvn2_models_fuzz PRIVATE ${TVN2_FUZZ_COMPILE_FLAGS})
target_link_options(tvn2_models_fuzz PRIVATE ${TVN2_FUZZ_LINK_FLAGS})
target_link_libraries(tvn2_models_fuzz PRIVATE tvn2_game tvn2_test_support)
set(TVN2_MODEL_FUZZ_KEPT_CORPUS ${TVN2_FUZZ_DIR}/corpus/models)
quorix_register_fuzz_target(tvn2_models_fuzz ${TVN2_MODEL_FUZZ_KEPT_CORPUS})
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(TVN2_MODEL_FUZZ_CORPUS ${CMAKE_CURRENT_BINARY_DIR}/tvn2_models_fuzz_corpus)
    set(TVN2_MODEL_FUZZ_KEPT "")
    if(EXISTS ${TVN2_MODEL_FUZZ_KEPT_CORPUS})
        set(TVN2_MODEL_FUZZ_KEPT ${TVN2_MODEL_FUZZ_KEPT_CORPUS})
    endif()
    add_test(NAME tvn2_models_fuzz
        COMMAND tvn2_models_fuzz ${TVN2_MODEL_FUZZ_CORPUS} ${TVN2_MODEL_FUZZ_KEPT}
                -max_total_time=${TVN2_MODEL_FUZZ_SECONDS} -seed=1 -rss_limit_mb=2048)
    set_tests_properties(tvn2_models_fuzz PROPERTIES ENVIRONMENT QUORIX_FUZZ_SEED_DIR=${TVN2_MODEL_FUZZ_CORPUS})
else()
    add_test(NAME tvn2_models_fuzz COMMAND tvn2_models_fuzz ${TVN2_MODEL_FUZZ_RUNS} ${TVN2_MODEL_FUZZ_KEPT_CORPUS})
endif()
set_tests_properties(tvn2_models_fuzz PROPERTIES TIMEOUT 300)
