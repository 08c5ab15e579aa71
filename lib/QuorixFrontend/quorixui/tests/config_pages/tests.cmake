# Tests of the config pages and the mod list hooks.
set(QUORIXUI_CONFIG_PAGES_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

function(quorixui_config_pages_test_setup target)
    if(TARGET ${target})
        target_include_directories(${target} PRIVATE
            ${QUORIXUI_CONFIG_PAGES_TEST_DIR} ${QUORIXUI_CONFIG_PAGES_TEST_DIR}/..
            ${QUORIXUI_CONFIG_PAGES_TEST_DIR}/../modals)
        target_compile_definitions(${target} PRIVATE
            QUORIXUI_TEST_FONT="/usr/share/fonts/truetype/inter-vf/Inter.var.ttf")
        # Run in the bin folder, where the style sheet and icons are installed.
        add_dependencies(${target} quorix_assets)
        set_tests_properties(${target} PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    endif()
endfunction()

quorix_add_test(quorixui_config_pages_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/mod_menu_hooks_tests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/options_page_tests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/controls_page_tests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/controls_end_to_end_tests.cpp
    LIBS quorixui_testing)
quorixui_config_pages_test_setup(quorixui_config_pages_tests)

# force_update from a second thread while the controls page is shown, rebuilt and destroyed.
quorix_add_test(quorixui_controls_handover_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/controls_handover_tests.cpp
    LIBS quorixui_testing
    SANITIZE thread)
quorixui_config_pages_test_setup(quorixui_controls_handover_tests)
