# Tests of the form controls: toggles, radio groups, slider, text input, select, pill and binding buttons.
quorix_add_test(quorixui_controls_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/toggle_radio_tests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/slider_input_tests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/select_tests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/buttons_tests.cpp
    LIBS quorixui trellis_testing)
if(TARGET quorixui_controls_tests)
    target_include_directories(quorixui_controls_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
    target_compile_definitions(quorixui_controls_tests PRIVATE
        QUORIXUI_TEST_FONT="/usr/share/fonts/truetype/inter-vf/Inter.var.ttf"
        QUORIX_ICON_DIR="${CMAKE_CURRENT_LIST_DIR}/../../../../../assets/icons")
endif()
