# Tests of the mod menu, its entries and details panel, and the installation of dropped mods, on a
# temporary mods folder with generated zips.
set(QUORIXUI_MODS_MENU_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})
quorix_add_test(quorixui_mods_menu_tests
    SOURCES
        ${QUORIXUI_MODS_MENU_TEST_DIR}/mod_details_panel_tests.cpp
        ${QUORIXUI_MODS_MENU_TEST_DIR}/mod_menu_tests.cpp
        ${QUORIXUI_MODS_MENU_TEST_DIR}/drop_files_tests.cpp
    LIBS quorixui_testing quorix_mods quorix_archive_testing
    # An open settings modal must keep its mod's store through an overwrite install: the address
    # build, which runs every test, checks that under AddressSanitizer.
    ENV "ASAN_OPTIONS=detect_leaks=0")
if(TARGET quorixui_mods_menu_tests)
    target_include_directories(quorixui_mods_menu_tests PRIVATE
        ${QUORIXUI_MODS_MENU_TEST_DIR} ${QUORIXUI_MODS_MENU_TEST_DIR}/../modals)
    target_compile_definitions(quorixui_mods_menu_tests PRIVATE
        QUORIXUI_TEST_FONT="/usr/share/fonts/truetype/inter-vf/Inter.var.ttf")
endif()
