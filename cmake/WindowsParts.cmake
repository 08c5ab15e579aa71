# The Windows build: only the platform layer and the Direct3D 12 back end with their tests, cross-
# built with the MinGW-w64 toolchain file (cmake/toolchains) and run under Wine by CTest. Our own
# code builds with warnings as errors; GoogleTest is built from Debian's sources.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
find_package(Threads REQUIRED)

if(QUORIX_BUILD_TESTS)
    enable_testing()
    set(QUORIX_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources built for Windows")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(${QUORIX_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

add_compile_options(-Werror)
# Every Windows source parses the large system headers; one translation unit per target parses
# them once, which keeps the cross-build short on a 2-core machine.
set(CMAKE_UNITY_BUILD ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 0)
# Whether CTest runs the programs under Wine (the Wine check of the platform tests expects it).
if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(QUORIX_UNDER_WINE 1)
else()
    set(QUORIX_UNDER_WINE 0)
endif()

# quorix_add_windows_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>])
# One test program, run by CTest under Wine (the toolchain's emulator); a hang fails by its
# time-out. Tests that need what Wine lacks skip with one line naming it.
function(quorix_add_windows_test name)
    if(NOT QUORIX_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS windows
        ENVIRONMENT "WINEDEBUG=-all;QUORIX_UNDER_WINE=${QUORIX_UNDER_WINE}")
endfunction()

add_subdirectory(platform)
add_subdirectory(render_interface)
