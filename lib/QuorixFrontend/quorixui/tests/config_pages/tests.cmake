# Tests of the config pages and the mod list hooks.
quorix_add_test(quorixui_config_pages_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mod_menu_hooks_tests.cpp
    LIBS quorixui)
