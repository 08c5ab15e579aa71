# Helpers shared by every library's CMakeLists.

# quorix_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One test executable, run by CTest as one test. Tests run headless: SDL gets its dummy
# audio and video drivers unless a test sets others.
function(quorix_add_test name)
    if(NOT QUORIX_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} quorix_testing GTest::gmock GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy;${T_ENV}")
endfunction()
