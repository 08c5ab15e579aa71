# Tests of the config registry, the settings tabs, the graphics tab and the renderer context.
set(QUORIXUI_MENUS_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})
quorix_add_test(quorixui_menus_tests
    SOURCES
        ${QUORIXUI_MENUS_TEST_DIR}/config_store_tests.cpp
        ${QUORIXUI_MENUS_TEST_DIR}/graphics_tab_tests.cpp
        ${QUORIXUI_MENUS_TEST_DIR}/config_modal_tests.cpp
        ${QUORIXUI_MENUS_TEST_DIR}/prism_context_tests.cpp
    LIBS quorixui_testing)
if(TARGET quorixui_menus_tests)
    target_include_directories(quorixui_menus_tests PRIVATE
        ${QUORIXUI_MENUS_TEST_DIR} ${QUORIXUI_MENUS_TEST_DIR}/../modals)
    target_compile_definitions(quorixui_menus_tests PRIVATE
        QUORIXUI_TEST_FONT="/usr/share/fonts/truetype/inter-vf/Inter.var.ttf")
endif()

# Tests of the launcher and the game-mode chooser on the real UI state, with synthetic ROM files and
# generated mod packages.
quorix_add_test(quorixui_launcher_tests
    SOURCES
        ${QUORIXUI_MENUS_TEST_DIR}/launcher_tests.cpp
        ${QUORIXUI_MENUS_TEST_DIR}/launcher_game_mode_tests.cpp
        ${QUORIXUI_MENUS_TEST_DIR}/input_path_tests.cpp
        ${QUORIXUI_MENUS_TEST_DIR}/controls_profiles_tests.cpp
    LIBS quorixui_testing facet_recording quorix_mods quorix_archive_testing xxhash::xxhash)
if(TARGET quorixui_launcher_tests)
    target_include_directories(quorixui_launcher_tests PRIVATE
        ${QUORIXUI_MENUS_TEST_DIR} ${QUORIXUI_MENUS_TEST_DIR}/..)
    target_compile_definitions(quorixui_launcher_tests PRIVATE
        QUORIXUI_TEST_FONT="/usr/share/fonts/truetype/inter-vf/Inter.var.ttf")
    # The style sheet and fonts are found next to the test program, from any working directory.
    add_dependencies(quorixui_launcher_tests quorix_assets)
endif()

# The fuzz target of the four settings files.
include(${QUORIXUI_MENUS_TEST_DIR}/../../fuzz/Fuzzers.cmake)
