# Tests of the config registry, the settings tabs, the graphics tab and the renderer context.
set(QUORIXUI_MENUS_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})
quorix_add_test(quorixui_menus_tests
    SOURCES
        ${QUORIXUI_MENUS_TEST_DIR}/config_store_tests.cpp
        ${QUORIXUI_MENUS_TEST_DIR}/graphics_tab_tests.cpp
        ${QUORIXUI_MENUS_TEST_DIR}/config_modal_tests.cpp
        ${QUORIXUI_MENUS_TEST_DIR}/prism_context_tests.cpp
        ${QUORIXUI_MENUS_TEST_DIR}/../../../trellis/tests/recording_render_interface.cpp
    LIBS quorixui)
if(TARGET quorixui_menus_tests)
    target_include_directories(quorixui_menus_tests PRIVATE
        ${QUORIXUI_MENUS_TEST_DIR} ${QUORIXUI_MENUS_TEST_DIR}/../modals ${QUORIXUI_MENUS_TEST_DIR}/../../../trellis/tests)
    target_compile_definitions(quorixui_menus_tests PRIVATE
        QUORIXUI_TEST_FONT="/usr/share/fonts/truetype/inter-vf/Inter.var.ttf")
endif()
