# Tests of the modals: modal and prompt bar, tabs, prompts, the config page frame, player cards and the
# assign-players modal, and a tabbed modal driven through the frame loop.
set(QUORIXUI_MODALS_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

function(quorixui_modals_test_setup target)
    if(TARGET ${target})
        target_include_directories(${target} PRIVATE
            ${QUORIXUI_MODALS_TEST_DIR} ${QUORIXUI_MODALS_TEST_DIR}/..)
        target_compile_definitions(${target} PRIVATE
            QUORIXUI_TEST_FONT="/usr/share/fonts/truetype/inter-vf/Inter.var.ttf")
        # init_ui finds its fonts and style sheet next to the test program; without them it opens
        # a message box, which nobody answers under a display.
        add_dependencies(${target} quorix_assets)
    endif()
endfunction()

quorix_add_test(quorixui_modals_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/config_page_tests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/modal_tests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tabs_tests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/prompt_tests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/assign_players_tests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/end_to_end_tests.cpp
    LIBS quorixui_testing)
quorixui_modals_test_setup(quorixui_modals_tests)

# Prompts opened and answered from two threads; runs under ThreadSanitizer.
quorix_add_test(quorixui_prompt_thread_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/prompt_thread_tests.cpp
    LIBS quorixui_testing
    SANITIZE thread)
quorixui_modals_test_setup(quorixui_prompt_thread_tests)
