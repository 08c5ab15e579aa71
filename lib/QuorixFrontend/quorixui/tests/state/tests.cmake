# Tests of the UI state, the frame loop and menu input. They run in the build's bin folder, where the
# assets (style sheet and fonts) are installed.
find_package(Freetype REQUIRED)
set(QUORIXUI_STATE_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

quorix_add_test(quorixui_state_tests
    SOURCES
        ${QUORIXUI_STATE_TEST_DIR}/frame_loop_tests.cpp
        ${QUORIXUI_STATE_TEST_DIR}/menu_input_tests.cpp
        ${QUORIXUI_STATE_TEST_DIR}/state_support.cpp
    LIBS quorixui trellis_testing facet_recording Freetype::Freetype)
if(TARGET quorixui_state_tests)
    add_dependencies(quorixui_state_tests quorix_assets)
    set_tests_properties(quorixui_state_tests PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()

# Another thread shows, hides and edits contexts while frames are drawn; runs under ThreadSanitizer too.
quorix_add_test(quorixui_state_stress_tests
    SOURCES
        ${QUORIXUI_STATE_TEST_DIR}/stress_tests.cpp
        ${QUORIXUI_STATE_TEST_DIR}/state_support.cpp
    LIBS quorixui trellis_testing facet_recording
    SANITIZE thread)
if(TARGET quorixui_state_stress_tests)
    add_dependencies(quorixui_state_stress_tests quorix_assets)
    set_tests_properties(quorixui_state_stress_tests PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()

# The whole UI on the software driver with the validation layer.
quorix_add_test(quorixui_state_gpu_tests
    SOURCES ${QUORIXUI_STATE_TEST_DIR}/end_to_end_gpu_tests.cpp
    LIBS quorixui facet_gpu_testing)
if(TARGET quorixui_state_gpu_tests)
    add_dependencies(quorixui_state_gpu_tests quorix_assets)
    set_tests_properties(quorixui_state_gpu_tests PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
